"""ostra_hybrid_py_brep: the remeshing library's registration and entry point."""
import os
import subprocess
import sys
import threading
import time
import unittest

import numpy as np

import ostra_hybrid_py_brep as brep_module
import ostra_py_model as model
import ostra_py_remeshing as remeshing
from fresh_folder import InFreshFolder

DATA = os.environ["OSTRA_DATA_DIR"]


def block_arrays(brep):
    return [(block.points, block.element_vertices) for block in brep.blocks()]


# The specified remesh writes its debug snapshots into the working directory.
class BRepModuleTest(InFreshFolder):
    @classmethod
    def setUpClass(cls):
        model.OpenOstraModelLibrary.initialize()
        brep_module.OstraHybridBRepLibrary.initialize()

    def test_module_surface(self):
        self.assertEqual(brep_module.__doc__, "Ostra-Hybrid Python binding for brep")
        with self.assertRaisesRegex(TypeError, "No constructor defined"):
            brep_module.OstraHybridBRepLibrary()
        self.assertIsNone(brep_module.OstraHybridBRepLibrary.initialize())
        self.assertIsNone(brep_module.OstraHybridBRepLibrary.initialize())

    def test_wrong_arguments_leave_the_model_untouched(self):
        brep = model.BRep.load(os.path.join(DATA, "cube.msh"))
        before = block_arrays(brep)
        metric = remeshing.ConstantMetric3D(0.25)
        calls = [(brep,), (), (brep, metric, metric), (metric, brep), (brep, 0.25),
                 ("cube.msh", metric)]
        for arguments in calls:
            with self.subTest(arguments=arguments), \
                    self.assertRaisesRegex(TypeError, "incompatible function arguments"):
                brep_module.hex_dominant_remesh(*arguments)
        with self.assertRaisesRegex(TypeError, "incompatible function arguments"):
            brep_module.hex_dominant_remesh(model=brep, metric=metric)
        for (points, elements), (points_after, elements_after) in zip(before, block_arrays(brep)):
            np.testing.assert_array_equal(points, points_after)
            np.testing.assert_array_equal(elements, elements_after)

    def test_remesh_changes_the_model_object_in_place(self):
        brep = model.BRep.load(os.path.join(DATA, "cube.msh"))
        before = brep.blocks()[0]
        self.assertIsNone(brep_module.hex_dominant_remesh(brep, remeshing.ConstantMetric3D(0.25)))
        after = brep.blocks()[0]
        self.assertNotEqual(after.points.shape, before.points.shape)
        # No snapshot is written unless asked (remesh's snapshots argument).
        self.assertEqual(os.listdir("."), [])

    def test_a_users_file_named_like_a_snapshot_is_kept(self):
        with open("param.vx_brep", "w") as mine:
            mine.write("mine")
        brep = model.BRep.load(os.path.join(DATA, "cube.msh"))
        brep_module.hex_dominant_remesh(brep, remeshing.ConstantMetric3D(0.5))
        with open("param.vx_brep") as mine:
            self.assertEqual(mine.read(), "mine")

    def test_bad_input_is_refused_with_the_model_untouched(self):
        def with_points(change):
            cube = model.BRep.load(os.path.join(DATA, "cube.msh"))
            components = [cube.corners(), cube.lines(), cube.surfaces(), cube.blocks()]
            for meshes in components:
                for mesh in meshes:
                    points = mesh.points.copy()
                    change(points)
                    mesh.points = points
            return model.BRep.from_arrays(*components, cube.relations(),
                                          cube.nb_unique_vertices())

        def not_a_number(points):
            points[0, 0] = np.nan

        def mirrored(points):
            points[:, 0] = -points[:, 0]

        cube = os.path.join(DATA, "cube.msh")
        cases = [
            # what, model, size, message, refused by the specified function too
            ("no block", model.BRep(), 0.25, "the model has no block", True),
            ("not a number", with_points(not_a_number), 0.25, "not finite", True),
            ("every tetrahedron inverted", with_points(mirrored), 0.25, "inverted", False),
            ("size too small", model.BRep.load(cube), 1e-4, "would give about", False),
            ("size far beyond the part", model.BRep.load(cube), 1e14,
             "the target size 1e\\+14 is more than 1000 times", False),
        ]
        for what, brep, size, message, always in cases:
            functions = [brep_module.hex_dominant_remesh]
            if always:
                functions.append(brep_module.hex_dominant_remesh_specified)
            for function in functions:
                with self.subTest(what=what, function=function.__name__):
                    before = block_arrays(brep)
                    with self.assertRaisesRegex(RuntimeError, message):
                        function(brep, remeshing.ConstantMetric3D(size))
                    for (points, elements), (points_after, elements_after) in zip(
                            before, block_arrays(brep)):
                        np.testing.assert_array_equal(points, points_after)
                        np.testing.assert_array_equal(elements, elements_after)
        # A refused input leaves no folder behind.
        self.assertEqual(os.listdir("."), [])

    def test_remesh_matches_the_command_line_tool_byte_for_byte(self):
        source = os.path.join(DATA, "two_cubes.msh")
        subprocess.run([os.environ["OSTRA_TOOL"], "--quiet", "remesh", source, "0.3", "tool.msh"],
                       check=True, capture_output=True)
        brep = model.BRep.load(source)
        brep_module.hex_dominant_remesh(brep, remeshing.ConstantMetric3D(0.3))
        brep.save("python.msh")
        with open("tool.msh", "rb") as tool, open("python.msh", "rb") as python:
            self.assertEqual(tool.read(), python.read())

    def test_remesh_keeps_the_interpreter_lock(self):
        brep = model.BRep.load(os.path.join(DATA, "two_cubes.msh"))
        samples = []
        stop = threading.Event()

        def sample():
            while not stop.is_set():
                samples.append(time.monotonic())
                time.sleep(0.001)

        sampler = threading.Thread(target=sample)
        sampler.start()
        time.sleep(0.05)
        start = time.monotonic()
        try:
            # Also while its progress goes to logging: the lines wait for the end.
            with self.assertLogs("ostra_hybrid", "INFO") as logs:
                brep_module.hex_dominant_remesh(brep, remeshing.ConstantMetric3D(0.3))
                duration = time.monotonic() - start
            time.sleep(0.05)
        finally:
            stop.set()
            sampler.join()
        self.assertTrue(any("Relaxation" in line for line in logs.output))
        # Another Python thread cannot run while the remesh holds the lock.
        longest_gap = max(b - a for a, b in zip(samples, samples[1:]))
        self.assertGreaterEqual(longest_gap, 0.9 * duration)

    def test_library_errors_become_python_exceptions(self):
        unmeshed = model.ComponentMesh()
        unmeshed.points = np.zeros((0, 3))
        unmeshed.unique_vertices = np.zeros(0, np.uint32)
        brep = model.BRep.from_arrays([], [], [], [unmeshed], [], 0)
        with self.assertRaisesRegex(RuntimeError,
                                    r"\[hex_dominant_remesh\] Input BRep should be meshed."):
            brep_module.hex_dominant_remesh(brep, remeshing.ConstantMetric3D(0.25))

    def test_without_the_model_modules_no_type_is_known(self):
        script = ("import ostra_hybrid_py_brep as m\n"
                  "try:\n    m.hex_dominant_remesh(object(), object())\n"
                  "except TypeError as error:\n    print('TypeError', error)\n")
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                check=True)
        self.assertIn("TypeError", result.stdout)
        self.assertIn("ostra::BRep", result.stdout)


if __name__ == "__main__":
    unittest.main()
