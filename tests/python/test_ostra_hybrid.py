"""The ostra_hybrid package: what a Python user meets first."""
import copy
import inspect
import logging
import os
import pathlib
import pickle
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import types
import unittest
import unittest.mock

import meshio
import numpy as np

import ostra_hybrid
import ostra_hybrid_py_analysis
import ostra_hybrid_py_brep
import ostra_py_model
import ostra_py_remeshing
from fresh_folder import InFreshFolder
from ostra_hybrid import CellType

DATA = os.environ["OSTRA_DATA_DIR"]


def data(name):
    return os.path.join(DATA, name)


def mixed_block_model():
    """One hexahedron, a pyramid on its top, a prism and a tetrahedron beside:
    one block of each cell type (the cells need not fit together here)."""
    points = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1],
                       [1, 1, 1], [0, 1, 1], [0.5, 0.5, 2], [2, 0, 0], [2, 1, 0]], float)
    elements = [[0, 1, 2, 3, 4, 5, 6, 7], [4, 5, 6, 7, 8], [1, 9, 2, 5, 10, 6], [1, 9, 10, 5]]
    block = ostra_py_model.ComponentMesh()
    block.points = points
    block.unique_vertices = np.arange(len(points), dtype=np.uint32)
    block.element_offsets = np.cumsum([0] + [len(e) for e in elements]).astype(np.uint32)
    block.element_vertices = np.concatenate(elements).astype(np.uint32)
    block.element_types = np.array([3, 1, 2, 0], np.uint8)
    return ostra_py_model.BRep.from_arrays([], [], [], [block], [], len(points))


class WorkflowTest(InFreshFolder):
    def test_load_remesh_and_write_through_meshio(self):
        model = ostra_hybrid.load(data("two_cubes.msh"))
        ostra_hybrid.remesh(model, 0.3)
        self.assertEqual(os.listdir("."), [], "no snapshot unless asked")
        report = ostra_hybrid.quality(model)
        hexahedra = sum(len(ostra_hybrid.cells(block).get(CellType.HEXAHEDRON, []))
                        for block in model.blocks())
        self.assertGreater(hexahedra, 0)
        self.assertEqual(hexahedra, report["polyhedra"]["hexahedra"])

        mesh = ostra_hybrid.to_meshio(model)
        self.assertEqual(len(mesh.points), model.nb_unique_vertices())
        for name in ("part.exo", "part.vtu"):
            with self.subTest(file=name):
                mesh.write(name)
                read = meshio.read(name)
                np.testing.assert_allclose(read.points, mesh.points)
                self.assertEqual(sum(len(block.data) for block in read.cells
                                     if block.type == "hexahedron"), hexahedra)
        # Back from the file: the components come from the cell data.
        back = ostra_hybrid.from_meshio(meshio.read("part.vtu"))
        self.assertEqual(ostra_hybrid.quality(back)["polyhedra"], report["polyhedra"])
        self.assertEqual(back.nb_surfaces(), model.nb_surfaces())

    @unittest.skipUnless(os.path.exists(os.path.join(os.path.dirname(ostra_hybrid.__file__),
                                                     "cad.py")), "ostra_hybrid.cad is absent")
    def test_a_step_part_remeshed_into_exodus(self):
        import gmsh
        gmsh.initialize()
        try:
            gmsh.option.setNumber("General.Terminal", 0)
            gmsh.model.occ.addBox(0, 0, 0, 1, 1, 0.5)
            gmsh.model.occ.synchronize()
            gmsh.write("box.step")
        finally:
            gmsh.finalize()
        model = ostra_hybrid.load_cad("box.step", 0.15)
        self.assertEqual((model.nb_blocks(), model.nb_surfaces()), (1, 6))
        ostra_hybrid.remesh(model, 0.25)
        ostra_hybrid.to_meshio(model).write("box.exo")
        self.assertGreater(ostra_hybrid.quality(model)["polyhedra"]["hexahedra"], 0)
        self.assertEqual(sorted(os.listdir(".")), ["box.exo", "box.step"])

    def test_load_cad_meshes_in_a_folder_of_its_own(self):
        # A stand-in for gmsh's meshing: the calls and what is left behind.
        calls = []

        def mesh_cad_file(cad_path, size, msh_path):
            calls.append((cad_path, size, os.path.dirname(msh_path)))
            shutil.copy(data("cube.msh"), msh_path)

        def without_gmsh(*arguments):
            raise ModuleNotFoundError("No module named 'gmsh'", name="gmsh")

        with open("part.step", "w") as part:
            part.write("ISO-10303-21;")
        stand_in = types.ModuleType("ostra_hybrid.cad")
        # The package's attribute too: once the real module is imported,
        # `from . import cad` finds it there.
        with unittest.mock.patch.dict(sys.modules, {"ostra_hybrid.cad": stand_in}), \
                unittest.mock.patch.object(ostra_hybrid, "cad", stand_in, create=True):
            stand_in.mesh_cad_file = mesh_cad_file
            model = ostra_hybrid.load_cad(pathlib.Path("part.step"), 0.2)
            stand_in.mesh_cad_file = without_gmsh
            with self.assertRaisesRegex(ModuleNotFoundError, "python3-gmsh"):
                ostra_hybrid.load_cad("part.step", 0.2)
        self.assertEqual(model.nb_blocks(), 1)
        (cad_path, size, folder), = calls
        self.assertEqual((cad_path, size), ("part.step", 0.2))
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(os.listdir("."), ["part.step"])

    def test_snapshots_only_in_the_folder_asked(self):
        model = ostra_hybrid.load(data("cube.msh"))
        ostra_hybrid.remesh(model, 0.5, snapshots=os.path.join("run", "snapshots"))
        self.assertEqual(os.listdir("."), ["run"])
        self.assertEqual(sorted(os.listdir(os.path.join("run", "snapshots"))),
                         sorted(["hexes.vx_hso3d", "param.vx_brep", "decim.vx_brep",
                                 "relax.vx_brep", "quad.vx_brep", "hex.vx_brep"]))

    def test_meshio_round_trip_keeps_components_and_relations(self):
        cases = [(name, ostra_hybrid.to_meshio, "component")
                 for name in ("cube_internal_line.msh", "cylinder.msh", "sphere_in_cube.msh")]
        # gmsh's file as meshio reads it: gmsh's entities are the components.
        cases.append(("l_part.msh", lambda model: meshio.read(data("l_part.msh")),
                      "gmsh:geometrical"))
        for name, to_meshio, component_data in cases:
            with self.subTest(model=name, component_data=component_data):
                model = ostra_hybrid.load(data(name))
                back = ostra_hybrid.from_meshio(to_meshio(model), component_data)
                self.assertEqual(sorted(back.relations()), sorted(model.relations()))
                # The same elements on the same unique vertices (each
                # component numbers its own vertices afresh).
                for kind in ("corners", "lines", "surfaces", "blocks"):
                    for before, after in zip(getattr(model, kind)(), getattr(back, kind)()):
                        np.testing.assert_array_equal(
                            before.points[np.argsort(before.unique_vertices)],
                            after.points[np.argsort(after.unique_vertices)])
                        np.testing.assert_array_equal(
                            before.unique_vertices[before.element_vertices],
                            after.unique_vertices[after.element_vertices])


class ErrorTest(InFreshFolder):
    def test_each_failure_raises_the_python_exception_for_it(self):
        with open("broken.msh", "w") as broken:
            broken.write("$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 2\n")
        cube = ostra_hybrid.load(data("cube.msh"))
        unmeshed = ostra_py_model.ComponentMesh()
        unmeshed.points = np.zeros((2, 3))
        unmeshed.unique_vertices = np.array([0, 5], np.uint32)
        cases = [
            # what, call, exception, message
            ("a missing file", lambda: ostra_hybrid.load("missing.msh"), FileNotFoundError,
             "missing.msh"),
            ("a folder as a file", lambda: ostra_hybrid.load(DATA), ValueError, "extension"),
            ("an unknown extension", lambda: ostra_hybrid.load(data("cube.stl")), ValueError,
             "Unknown model file extension '.stl'"),
            ("a broken file", lambda: ostra_hybrid.load("broken.msh"), ValueError,
             "broken.msh"),
            ("a path of another type", lambda: ostra_hybrid.load(3), TypeError, ""),
            ("a missing CAD file", lambda: ostra_hybrid.load_cad("missing.step", 0.1),
             FileNotFoundError, "missing.step"),
            ("writing into a missing folder", lambda: cube.save(os.path.join("no", "a.msh")),
             FileNotFoundError, "a.msh"),
            ("writing an unknown extension", lambda: cube.save("a.stl"), ValueError,
             "Unknown model file extension"),
            ("a picture into a missing folder",
             lambda: ostra_hybrid_py_analysis.draw_quality_png(cube, os.path.join("no", "q.png")),
             FileNotFoundError, "q.png"),
            ("a negative size", lambda: ostra_hybrid.remesh(cube, -0.1), ValueError,
             "must be positive"),
            ("a size that is not finite", lambda: ostra_py_remeshing.ConstantMetric3D(np.inf),
             ValueError, "must be positive and finite"),
            ("a size as text", lambda: ostra_hybrid.remesh(cube, "0.1"), TypeError, "size"),
            ("a file name for a model", lambda: ostra_hybrid.remesh(data("cube.msh"), 0.1),
             TypeError, "incompatible function arguments"),
            ("a size too small", lambda: ostra_hybrid.remesh(cube, 1e-4),
             ostra_hybrid.RemeshInputError, "would give about"),
            ("an attribute no block has",
             lambda: ostra_hybrid.remesh(cube, 0.3, following_attribute="temperature"),
             ostra_hybrid.RemeshInputError, "'temperature'"),
            ("arrays out of range",
             lambda: ostra_py_model.BRep.from_arrays([], [], [], [unmeshed], [], 2), ValueError,
             ""),
            ("a relation of an unknown kind",
             lambda: ostra_py_model.BRep.from_arrays([], [], [], [], [("x", "Line", 0, "Block",
                                                                       0)], 0),
             ValueError, "'boundary' or 'internal'"),
            ("pickled bytes that are no model", lambda: pickle.loads(
                pickle.dumps(cube).replace(b"OSTRABRP", b"NOTAMODL")), ValueError, "header"),
            ("meshio cells a model cannot hold", lambda: ostra_hybrid.from_meshio(meshio.Mesh(
                np.zeros((6, 3)), [("triangle6", np.arange(6)[None])])), ValueError,
             "triangle6"),
        ]
        for what, call, exception, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(exception, message):
                    call()
        self.assertEqual(sorted(os.listdir(".")), ["broken.msh"])

    def test_refused_remesh_is_also_the_runtime_error_it_was(self):
        self.assertTrue(issubclass(ostra_hybrid.RemeshInputError, ValueError))
        self.assertTrue(issubclass(ostra_hybrid.RemeshInputError, RuntimeError))
        self.assertTrue(issubclass(ostra_hybrid.RemeshOutputError, RuntimeError))


class SurfaceTest(unittest.TestCase):
    def test_help_shows_real_signatures_and_docstrings(self):
        signature = inspect.signature(ostra_hybrid.remesh)
        self.assertEqual(list(signature.parameters), ["model", "size", "snapshots", "following_attribute", "specified"])
        self.assertEqual(signature.parameters["snapshots"].kind, inspect.Parameter.KEYWORD_ONLY)
        compiled = [
            (ostra_hybrid_py_brep.remesh,
             "remesh(model: ostra_py_model.BRep, metric: ostra_py_remeshing.Metric3D, *, "
             "snapshots: Optional[os.PathLike] = None, following_attribute: Optional[str] = "
             "None, specified: bool = False) -> None"),
            (ostra_py_model.BRep.load, "load(path: os.PathLike) -> ostra_py_model.BRep"),
            (ostra_py_model.BRep.save, "save(self: ostra_py_model.BRep, path: os.PathLike)"),
            (ostra_py_model.BRep.nb_blocks, "nb_blocks(self: ostra_py_model.BRep) -> int"),
            (ostra_hybrid_py_analysis.draw_quality_png,
             "draw_quality_png(model: ostra_py_model.BRep, path: os.PathLike)"),
        ]
        for function, expected in compiled:
            with self.subTest(function=function.__name__):
                lines = function.__doc__.strip().splitlines()
                self.assertTrue(lines[0].startswith(expected), lines[0])
                self.assertGreater(len(lines), 1, "a docstring below the signature")
                self.assertNotIn("arg0", function.__doc__)
        stubs = os.path.join(os.path.dirname(ostra_hybrid.__file__), "__init__.pyi")
        self.assertTrue(os.path.exists(stubs))

    def test_cell_types_are_vtk_numbers_and_group_mixed_meshes(self):
        block = mixed_block_model().blocks()[0]
        with self.assertRaisesRegex(ValueError, "ostra_hybrid.cells"):
            block.elements
        np.testing.assert_array_equal(ostra_hybrid.element_cell_types(block), [12, 14, 13, 10])
        grouped = ostra_hybrid.cells(block)
        self.assertEqual(list(grouped), [CellType.HEXAHEDRON, CellType.PYRAMID, CellType.WEDGE,
                                         CellType.TETRA])
        np.testing.assert_array_equal(grouped[CellType.PYRAMID], [[4, 5, 6, 7, 8]])
        # VTK's wedge lists the library's prism (1 9 2 5 10 6) with its
        # triangles turned the other way.
        np.testing.assert_array_equal(grouped[12 + 1], [[1, 2, 9, 5, 6, 10]])
        for code, cell_type in enumerate(("tetra", "pyramid", "wedge", "hexahedron")):
            self.assertEqual(CellType.from_library_code(code).meshio_name, cell_type)
            self.assertEqual(CellType.from_library_code(code).library_code(), code)
        cube = ostra_hybrid.load(data("cube.msh"))
        kinds = [(CellType.VERTEX, cube.corners()[0], (1, 1)),
                 (CellType.LINE, cube.lines()[0], None),
                 (CellType.TRIANGLE, cube.surfaces()[0], None)]
        for cell_type, mesh, shape in kinds:
            with self.subTest(cell_type=cell_type.name):
                (found,) = ostra_hybrid.cells(mesh).items()
                self.assertEqual(found[0], cell_type)
                if shape:
                    self.assertEqual(found[1].shape, shape)

    def test_copies_are_independent_models(self):
        model = ostra_hybrid.load(data("cube.msh"))
        original = pickle.dumps(model)
        for make_copy in (copy.deepcopy, copy.copy, lambda m: pickle.loads(pickle.dumps(m))):
            duplicate = make_copy(model)
            self.assertIsNot(duplicate, model)
            self.assertEqual(pickle.dumps(duplicate), original)
        duplicate = copy.deepcopy(model)
        with tempfile.TemporaryDirectory() as folder:
            ostra_hybrid.remesh(duplicate, 0.5, snapshots=folder)
        self.assertEqual(pickle.dumps(model), original)
        self.assertNotEqual(pickle.dumps(duplicate), original)

    def test_progress_goes_to_logging_and_is_quiet_by_default(self):
        model = ostra_hybrid.load(data("cube.msh"))
        with self.assertLogs("ostra_hybrid", logging.INFO) as logs:
            ostra_hybrid.remesh(model, 0.5)
        self.assertTrue(any("Relaxation" in line for line in logs.output))
        # A model whose reading warns, remeshed with logging left alone.
        script = textwrap.dedent(f"""
            import ostra_hybrid
            model = ostra_hybrid.load({data("sphere_in_cube.msh")!r})
            ostra_hybrid.remesh(model, 0.5)
        """)
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                cwd=tempfile.gettempdir(), check=True)
        self.assertEqual((result.stdout, result.stderr), ("", ""))


class InterruptionTest(unittest.TestCase):
    def test_ctrl_c_stops_the_remesh_and_leaves_the_model_as_it_was(self):
        # A remesh of a few seconds, mostly in its sampling phase: Ctrl-C
        # comes a second in and is acted on at the next step's end.
        script = textwrap.dedent(f"""
            import pickle, sys, time
            import ostra_hybrid
            model = ostra_hybrid.load({data("cube.msh")!r})
            before = pickle.dumps(model)
            print("ready", flush=True)
            start = time.monotonic()
            try:
                ostra_hybrid.remesh(model, 0.1)
            except KeyboardInterrupt:
                # Inside the remesh, not before it began.
                print("interrupted", pickle.dumps(model) == before,
                      time.monotonic() - start > 0.2)
            else:
                print("finished after", time.monotonic() - start)
        """)
        with tempfile.TemporaryDirectory() as folder:
            child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                                     text=True, cwd=folder)
            self.assertEqual(child.stdout.readline(), "ready\n")
            time.sleep(1)
            child.send_signal(signal.SIGINT)
            output, _ = child.communicate(timeout=300)
            self.assertEqual(output, "interrupted True True\n")
            self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
