"""The platform's Python modules: models, their files and their numpy arrays."""
import os
import tempfile
import unittest

import numpy as np

import ostra_py_model as model
import ostra_py_remeshing as remeshing

DATA = os.environ["OSTRA_DATA_DIR"]
NO_ID = 4294967295


def hexahedron_model():
    """One hexahedron block bounded by nothing, its vertices bound to unique vertices."""
    block = model.ComponentMesh()
    block.points = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0],
                             [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]], dtype=float)
    block.unique_vertices = np.arange(8, dtype=np.uint32)
    block.elements = np.arange(8, dtype=np.uint32).reshape(1, 8)
    block.element_types = np.array([3], dtype=np.uint8)
    return model.BRep.from_arrays([], [], [], [block], [], 8)


def same_components(test, first, second):
    test.assertEqual(len(first), len(second))
    for a, b in zip(first, second):
        test.assertEqual((a.id, a.name, a.mesh_type), (b.id, b.name, b.mesh_type))
        for field in ("points", "unique_vertices", "element_offsets", "element_vertices",
                      "element_types"):
            np.testing.assert_array_equal(getattr(a, field), getattr(b, field))


class ModelModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        model.OpenOstraModelLibrary.initialize()
        cls.two_cubes = model.BRep.load(os.path.join(DATA, "two_cubes.msh"))

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_counts_and_arrays_of_a_gmsh_model(self):
        brep = self.two_cubes
        counts = (brep.nb_corners(), brep.nb_lines(), brep.nb_surfaces(), brep.nb_blocks(),
                  brep.nb_unique_vertices())
        self.assertEqual(counts, (12, 20, 11, 2, 255))
        block = brep.blocks()[0]
        self.assertEqual(block.mesh_type, "TetrahedralSolid3D")
        self.assertEqual(block.points.shape, (block.nb_vertices, 3))
        self.assertEqual(block.elements.shape, (block.nb_elements, 4))
        self.assertEqual(block.elements.dtype, np.uint32)
        self.assertTrue((block.element_types == 0).all())
        # A vertex shared by both blocks has one unique vertex and one place.
        first, second = brep.blocks()
        shared = np.intersect1d(first.unique_vertices, second.unique_vertices)
        self.assertGreater(len(shared), 0)
        u = shared[0]
        np.testing.assert_array_equal(first.points[first.unique_vertices == u],
                                      second.points[second.unique_vertices == u])
        self.assertIn(("boundary", "Surface", 0, "Block", 0), brep.relations())

    def test_arrays_round_trip_to_the_same_file(self):
        brep = self.two_cubes
        rebuilt = model.BRep.from_arrays(brep.corners(), brep.lines(), brep.surfaces(),
                                         brep.blocks(), brep.relations(),
                                         brep.nb_unique_vertices())
        for kind in ("corners", "lines", "surfaces", "blocks"):
            same_components(self, getattr(brep, kind)(), getattr(rebuilt, kind)())
        brep.save(self.path("original.vx_brep"))
        rebuilt.save(self.path("rebuilt.vx_brep"))
        with open(self.path("original.vx_brep"), "rb") as a, \
                open(self.path("rebuilt.vx_brep"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_every_file_format(self):
        brep = self.two_cubes
        brep.save(self.path("model.vx_brep"))
        same_components(self, brep.blocks(), model.BRep.load(self.path("model.vx_brep")).blocks())
        brep.save(self.path("model.msh"))
        from_msh = model.BRep.load(self.path("model.msh")).blocks()
        np.testing.assert_array_equal(from_msh[1].points, brep.blocks()[1].points)
        brep.save(self.path("model.vtu"))
        with open(self.path("model.vtu")) as vtu:
            self.assertIn("UnstructuredGrid", vtu.read(300))
        with self.assertRaisesRegex(ValueError, "Unknown model file extension '.stl'"):
            brep.save(self.path("model.stl"))
        with self.assertRaises(FileNotFoundError):
            model.BRep.load(self.path("missing.msh"))

    def test_solver_formats(self):
        brep = self.two_cubes
        nb_tetrahedra = sum(block.nb_elements for block in brep.blocks())
        brep.save(self.path("model.inp"))
        with open(self.path("model.inp")) as inp:
            lines = inp.read().splitlines()
        elements, card = 0, ""
        for line in lines:
            card = line if line.startswith("*") else card
            elements += card == "*ELEMENT, TYPE=C3D4" and not line.startswith("*")
        self.assertEqual(elements, nb_tetrahedra)
        self.assertIn("*ELSET, ELSET=block_2, GENERATE", lines)
        brep.save(self.path("model.foam") + "/")
        owner = self.path("model.foam/constant/polyMesh/owner")
        with open(owner) as owners:
            self.assertIn(f"nCells:{nb_tetrahedra} ", owners.read(400))
        self.assertTrue(os.path.isfile(self.path("model.foam/system/controlDict")))

    def test_model_built_from_numpy(self):
        brep = hexahedron_model()
        block = brep.blocks()[0]
        self.assertEqual(block.mesh_type, "HybridSolid3D")
        self.assertEqual(len(block.id), 36)
        np.testing.assert_array_equal(block.elements, [np.arange(8)])

    def test_mixed_elements_need_offsets(self):
        surface = model.ComponentMesh()
        surface.points = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [2, 0, 0]], float)
        surface.unique_vertices = np.full(5, NO_ID, dtype=np.uint32)
        surface.element_offsets = np.array([0, 4, 7], dtype=np.uint32)
        surface.element_vertices = np.array([0, 1, 2, 3, 1, 4, 2], dtype=np.uint32)
        brep = model.BRep.from_arrays([], [], [surface], [], [], 0)
        rebuilt = brep.surfaces()[0]
        self.assertEqual(rebuilt.mesh_type, "PolygonalSurface3D")
        with self.assertRaisesRegex(ValueError, "differ in size"):
            rebuilt.elements

    def test_inconsistent_arrays_are_refused(self):
        good = hexahedron_model().blocks()[0]
        cases = [
            ("element_vertices", np.array([0, 1, 2, 3, 4, 5, 6, 9], np.uint32),
             "element vertex 9 of 8"),
            ("unique_vertices", np.arange(7, dtype=np.uint32), "7 unique vertices for 8"),
            ("element_types", np.array([0], np.uint8), "element 0 has 8 vertices"),
            ("element_types", np.array([7], np.uint8), "unknown cell type 7"),
            ("element_offsets", np.array([0, 9], np.uint32), "element offsets must rise"),
            ("mesh_type", "TetrahedralSolid3D", "tetrahedron|cell type|Tetrahedral"),
            ("mesh_type", "Nothing3D", "Cannot create mesh with key"),
            ("id", "not-a-uuid", "uuid"),
        ]
        for field, value, message in cases:
            with self.subTest(field=field, message=message):
                block = hexahedron_model().blocks()[0]
                block.id = good.id
                setattr(block, field, value)
                with self.assertRaisesRegex(ValueError, message):
                    model.BRep.from_arrays([], [], [], [block], [], 8)
        with self.assertRaisesRegex(ValueError, "Block 1 of 1"):
            model.BRep.from_arrays([], [], [], [good], [("internal", "Block", 1, "Block", 0)], 8)
        with self.assertRaisesRegex(ValueError, "'boundary' or 'internal'"):
            model.BRep.from_arrays([], [], [], [good], [("inside", "Block", 0, "Block", 0)], 8)
        with self.assertRaisesRegex(ValueError, "vertex 3 is bound to unique vertex 3 of 3"):
            model.BRep.from_arrays([], [], [], [good], [], 3)
        with self.assertRaisesRegex(ValueError, "used twice"):
            model.BRep.from_arrays([], [], [], [good, good], [], 8)
        with self.assertRaisesRegex(ValueError, "points has the wrong shape"):
            good.points = np.zeros((8, 2))

    def test_no_constructor_for_the_library(self):
        with self.assertRaises(TypeError):
            model.OpenOstraModelLibrary()


class MetricModuleTest(unittest.TestCase):
    def test_constant_metric(self):
        metric = remeshing.ConstantMetric3D(0.25)
        self.assertIsInstance(metric, remeshing.Metric3D)
        self.assertAlmostEqual(metric.length([1, 2, 3], [0, 0, 1]), 0.25)
        for length in (0.0, -1.0, float("inf"), float("nan")):
            with self.subTest(length=length), self.assertRaises(ValueError):
                remeshing.ConstantMetric3D(length)
        with self.assertRaises(TypeError):
            remeshing.Metric3D()


if __name__ == "__main__":
    unittest.main()
