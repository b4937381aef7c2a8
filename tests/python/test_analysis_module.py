"""The mesh-quality report, against hand-computed figures and gmsh's own reading."""
import math
import os
import tempfile
import unittest

import gmsh
import numpy as np

import ostra_hybrid_py_analysis as analysis
import ostra_py_model as model

DATA = os.environ["OSTRA_DATA_DIR"]
CUBE = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]]
TETRAHEDRON, PYRAMID, PRISM, HEXAHEDRON = 0, 1, 2, 3


def signed_volume(points, cell):
    a, b, c, d = (np.asarray(points[v], float) for v in cell[:4])
    return np.dot(np.cross(b - a, c - a), d - a)


def block_model(points, cells):
    """One block of the given (type, vertices) cells, its vertices bound to unique vertices."""
    block = model.ComponentMesh()
    block.points = np.array(points, dtype=float)
    block.unique_vertices = np.arange(len(points), dtype=np.uint32)
    block.element_types = np.array([cell_type for cell_type, _ in cells], dtype=np.uint8)
    block.element_vertices = np.array([v for _, vertices in cells for v in vertices], np.uint32)
    block.element_offsets = np.cumsum([0] + [len(vertices) for _, vertices in cells]).astype(
        np.uint32)
    return model.BRep.from_arrays([], [], [], [block], [], len(points))


def positive(points, cell):
    """The tetrahedron with two vertices swapped when it is negatively oriented."""
    return cell if signed_volume(points, cell) > 0 else [cell[0], cell[2], cell[1], cell[3]]


class QualityReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        model.OpenOstraModelLibrary.initialize()

    def test_single_elements(self):
        sheared = [[x + z, y, z] for x, y, z in CUBE]
        height = 1 / math.sqrt(2)
        pyramid = CUBE[:4] + [[0.5, 0.5, height]]
        regular = [[1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]]
        corner = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]
        cases = [
            # name, points, cell, measure, value, volume, inverted
            ("cube", CUBE, (HEXAHEDRON, range(8)), "hexahedron_scaled_jacobian", 1, 1, 0),
            ("sheared", sheared, (HEXAHEDRON, range(8)), "hexahedron_scaled_jacobian",
             1 / math.sqrt(2), 1, 0),
            ("inverted", CUBE, (HEXAHEDRON, [4, 5, 6, 7, 0, 1, 2, 3]),
             "hexahedron_scaled_jacobian", -1, -1, 1),
            ("pyramid", pyramid, (PYRAMID, range(5)), "pyramid_scaled_jacobian", 1, height / 3,
             0),
            ("regular", regular, (TETRAHEDRON, positive(regular, [0, 1, 2, 3])),
             "tetrahedron_quality", 1, 8 / 3, 0),
            ("corner", corner, (TETRAHEDRON, [0, 1, 2, 3]), "tetrahedron_quality",
             3 * (0.5 / (1.5 + math.sqrt(3) / 2)) / (math.sqrt(3) / 2), 1 / 6, 0),
            ("flat", [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], (TETRAHEDRON, [0, 1, 2, 3]),
             "tetrahedron_quality", 0, 0, 1),
        ]
        for name, points, (cell_type, vertices), measure, value, volume, inverted in cases:
            with self.subTest(name):
                report = analysis.mesh_quality(block_model(points, [(cell_type, list(vertices))]))
                self.assertAlmostEqual(report[measure]["minimum"], value, places=9)
                self.assertAlmostEqual(report[measure]["mean"], value, places=9)
                self.assertEqual(report[measure]["count"], 1)
                self.assertEqual(sum(report[measure]["histogram"]), 1)
                self.assertAlmostEqual(report["volume"], volume, places=9)
                self.assertEqual(report["inverted_polyhedra"], inverted)
        prism = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [0, 1, 1]]
        for name, vertices, volume, inverted in (("prism", range(6), 0.5, 0),
                                                 ("flipped prism", [3, 4, 5, 0, 1, 2], -0.5, 1),
                                                 ("pinched prism", [0, 1, 2, 3, 4, 1], None, 1)):
            with self.subTest(name):
                report = analysis.mesh_quality(block_model(prism, [(PRISM, list(vertices))]))
                self.assertEqual(report["inverted_polyhedra"], inverted)
                if volume is not None:
                    self.assertAlmostEqual(report["volume"], volume, places=9)
        report = analysis.mesh_quality(block_model(CUBE, [(HEXAHEDRON, range(8))]))
        self.assertEqual(report["hexahedron_scaled_jacobian"]["histogram"][-1], 1)
        self.assertEqual(report["open_facets"], 6)

    def test_shares_and_conformity(self):
        apex = len(CUBE)
        points = CUBE + [[2, 0.5, 0.5]]
        quad = [1, 2, 6, 5]
        pyramid_base = quad if signed_volume(points, quad[:3] + [apex]) > 0 else quad[::-1]
        conforming = block_model(points, [(HEXAHEDRON, range(8)),
                                          (PYRAMID, pyramid_base + [apex])])
        report = analysis.mesh_quality(conforming)
        self.assertEqual(report["polyhedra"], {"tetrahedra": 0, "pyramids": 1, "prisms": 0,
                                               "hexahedra": 1})
        self.assertAlmostEqual(report["hexahedra_count_share"], 0.5)
        self.assertAlmostEqual(report["hexahedra_volume_share"], 1 / (1 + 1 / 3))
        self.assertEqual(report["quadrangles_against_triangles"], 0)
        self.assertEqual(report["open_facets"], 5 + 4)
        halves = [positive(points, [1, 2, 6, apex]), positive(points, [1, 6, 5, apex])]
        non_conforming = block_model(points, [(HEXAHEDRON, range(8))] +
                                     [(TETRAHEDRON, half) for half in halves])
        report = analysis.mesh_quality(non_conforming)
        self.assertEqual(report["quadrangles_against_triangles"], 1)
        self.assertEqual(report["facets_shared_by_more_than_two"], 0)
        self.assertEqual(report["open_facets"], 6 + 6)
        surface = model.ComponentMesh()
        surface.points = np.array([points[v] for v in quad], dtype=float)
        surface.unique_vertices = np.array(quad, dtype=np.uint32)
        surface.elements = np.array([[0, 1, 2, 3]], dtype=np.uint32)
        tetrahedra = block_model(points, [(TETRAHEDRON, half) for half in halves]).blocks()
        over_triangles = model.BRep.from_arrays([], [], [surface], tetrahedra, [], len(points))
        report = analysis.mesh_quality(over_triangles)
        self.assertEqual(report["quadrangles_against_triangles"], 1)
        self.assertEqual(report["polygons"]["quadrangles"], 1)
        third = positive(points, [1, 6, apex, 0])
        report = analysis.mesh_quality(block_model(
            points, [(TETRAHEDRON, half) for half in halves] + [(TETRAHEDRON, third)]))
        self.assertEqual(report["facets_shared_by_more_than_two"], 1)

    def test_non_finite_coordinates_give_null_and_count_as_inverted(self):
        points = [list(point) for point in CUBE]
        points[6] = [float("nan"), 1, 1]
        report = analysis.mesh_quality(block_model(points, [(HEXAHEDRON, range(8))]))
        self.assertIsNone(report["volume"])
        self.assertEqual(report["inverted_polyhedra"], 1)
        tetrahedron = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, float("inf")]]
        report = analysis.mesh_quality(block_model(tetrahedron, [(TETRAHEDRON, [0, 1, 2, 3])]))
        self.assertEqual(report["tetrahedron_quality"]["histogram"][0], 1)

    def test_against_gmsh_reading_of_the_file(self):
        path = os.path.join(DATA, "sphere_in_cube.msh")
        gmsh.initialize()
        try:
            gmsh.open(path)
            tags, coordinates, _ = gmsh.model.mesh.getNodes()
            node = dict(zip(tags, np.reshape(coordinates, (-1, 3))))
            _, _, connectivity = gmsh.model.mesh.getElements(3)
        finally:
            gmsh.finalize()
        tetrahedra = np.reshape(np.concatenate(connectivity), (-1, 4))
        corners = np.array([[node[t] for t in tetrahedron] for tetrahedron in tetrahedra])
        a, b, c = (corners[:, i] - corners[:, 0] for i in (1, 2, 3))
        six_volumes = np.einsum("ij,ij->i", np.cross(a, b), c)
        areas = sum(np.linalg.norm(np.cross(corners[:, j] - corners[:, i],
                                            corners[:, k] - corners[:, i]), axis=1) / 2
                    for i, j, k in ((0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)))
        inradii = six_volumes / 2 / areas
        centres = (np.einsum("ij,ij->i", a, a)[:, None] * np.cross(b, c)
                   + np.einsum("ij,ij->i", b, b)[:, None] * np.cross(c, a)
                   + np.einsum("ij,ij->i", c, c)[:, None] * np.cross(a, b)) / six_volumes[:, None]
        circumradii = np.linalg.norm(centres, axis=1) / 2
        quality = 3 * inradii / circumradii

        report = analysis.mesh_quality(model.BRep.load(path))
        self.assertEqual(report["polyhedra"]["tetrahedra"], len(tetrahedra))
        self.assertAlmostEqual(report["volume"], six_volumes.sum() / 6, places=9)
        self.assertAlmostEqual(report["volume"], 8, places=2)
        self.assertAlmostEqual(report["tetrahedron_quality"]["minimum"], quality.min(), places=9)
        self.assertAlmostEqual(report["tetrahedron_quality"]["mean"], quality.mean(), places=9)
        self.assertEqual(report["inverted_polyhedra"], int((six_volumes <= 0).sum()))
        self.assertEqual(report["open_facets"], 0)
        self.assertEqual(report["facets_shared_by_more_than_two"], 0)

    def test_picture(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "quality.png")
            analysis.draw_quality_png(model.BRep.load(os.path.join(DATA, "two_cubes.msh")), path)
            with open(path, "rb") as png:
                self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")
            with self.assertRaises(FileNotFoundError):
                analysis.draw_quality_png(model.BRep(), os.path.join(folder, "no", "q.png"))
            # Written under a temporary name and renamed: nothing else is left.
            self.assertEqual(os.listdir(folder), ["quality.png"])


if __name__ == "__main__":
    unittest.main()
