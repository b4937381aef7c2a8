#!/usr/bin/python3
"""Generates varied models on which the whole remesh is surveyed (bench/remesh_survey.sh),
with gmsh (Debian packages gmsh and python3-gmsh; run with the system interpreter):

    /usr/bin/python3 bench/make_varied_models.py OUTPUT_FOLDER

Writes, as MSH 4.1 ASCII with every entity saved: a torus, a cone, a box with a hole, two
nested spheres (two blocks), a thin plate, a wedge, an L-bracket drawn in millimetres, a box
with an embedded rectangle, a rotated box, two boxes apart, a box with a hole far thinner than
the mesh, a sphere, and three stacked boxes (three blocks). Each is meshed at the size its
name's entry gives, close to the sizes the survey remeshes at."""

import os
import sys

import gmsh

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_samples  # noqa: E402  (the sample models' meshing settings)


def torus():
    gmsh.model.occ.addTorus(0, 0, 0, 1, 0.35)


def cone():
    gmsh.model.occ.addCone(0, 0, 0, 0, 0, 1.2, 0.6, 0.1)


def box_with_hole(size, radius):
    """A box of the given size with a vertical through hole in its middle."""
    occ = gmsh.model.occ
    box = occ.addBox(0, 0, 0, *size)
    hole = occ.addCylinder(size[0] / 2, size[1] / 2, 0, 0, 0, size[2], radius)
    occ.cut([(3, box)], [(3, hole)])


def box_hole():
    box_with_hole((2, 1, 0.6), 0.25)


def nested_spheres():
    occ = gmsh.model.occ
    outer = occ.addSphere(0, 0, 0, 1)
    inner = occ.addSphere(0, 0, 0, 0.5)
    occ.fragment([(3, outer)], [(3, inner)])


def thin_plate():
    gmsh.model.occ.addBox(0, 0, 0, 2, 1, 0.15)


def wedge():
    gmsh.model.occ.addWedge(0, 0, 0, 1, 1, 1)


def mm_bracket():
    occ = gmsh.model.occ
    foot = occ.addBox(0, 0, 0, 40, 20, 10)
    leg = occ.addBox(0, 0, 0, 10, 20, 40)
    occ.fuse([(3, foot)], [(3, leg)])


def embedded_surface():
    occ = gmsh.model.occ
    box = occ.addBox(0, 0, 0, 1, 1, 1)
    rectangle = occ.addRectangle(0.2, 0.2, 0.5, 0.6, 0.6)
    occ.synchronize()
    gmsh.model.mesh.embed(2, [rectangle], 3, box)


def rotated_box():
    occ = gmsh.model.occ
    box = occ.addBox(0, 0, 0, 1, 1, 1)
    occ.rotate([(3, box)], 0, 0, 0, 1, 1, 1, 0.7)


def two_apart():
    occ = gmsh.model.occ
    occ.addBox(0, 0, 0, 1, 1, 1)
    occ.addBox(2, 0, 0, 1, 1, 1)


def tiny_hole():
    box_with_hole((1, 1, 1), 0.03)


def sphere():
    gmsh.model.occ.addSphere(0, 0, 0, 1)


MODELS = [("torus", torus, 0.12), ("cone", cone, 0.1), ("box_hole", box_hole, 0.1),
          ("nested_spheres", nested_spheres, 0.15), ("thin_plate", thin_plate, 0.08),
          ("wedge", wedge, 0.1), ("mm_bracket", mm_bracket, 4.0),
          ("embedded_surface", embedded_surface, 0.12), ("rotated_box", rotated_box, 0.12),
          ("two_apart", two_apart, 0.15), ("tiny_hole", tiny_hole, 0.08),
          ("sphere", sphere, 0.15), ("stacked", make_samples.stacked_boxes, 0.1)]


def main():
    with make_samples.output_folder(__doc__) as folder:
        for name, build, size in MODELS:
            make_samples.make(name, build, size, False, folder)


if __name__ == "__main__":
    main()
