#!/usr/bin/python3
"""Generates the curved models on which the element model's coverage is measured
(bench/element_coverage), with gmsh (Debian packages gmsh and python3-gmsh; run with the
system interpreter):

    /usr/bin/python3 bench/make_curved_models.py OUTPUT_FOLDER [MESH_SIZE]

Writes cylinder.msh, disk_with_holes.msh, sphere_in_box.msh and l_part.msh (MSH 4.1,
binary, every entity saved), meshed with tetrahedra of about MESH_SIZE (default 0.05)."""

import math
import os
import sys

import gmsh

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_samples  # noqa: E402  (the sample models' meshing settings)


def cylinder():
    gmsh.model.occ.addCylinder(0, 0, 0, 0, 0, 1, 0.5)


def disk_with_holes():
    occ = gmsh.model.occ
    disk = occ.addCylinder(0, 0, 0, 0, 0, 0.3, 1)
    holes = [(3, occ.addCylinder(0, 0, 0, 0, 0, 0.3, 0.25))]
    for k in range(4):
        angle = k * math.pi / 2
        holes.append((3, occ.addCylinder(0.65 * math.cos(angle), 0.65 * math.sin(angle), 0,
                                         0, 0, 0.3, 0.1)))
    occ.cut([(3, disk)], holes)


def sphere_in_box():
    occ = gmsh.model.occ
    box = occ.addBox(0, 0, 0, 1, 1, 1)
    ball = occ.addSphere(0.5, 0.5, 0.5, 0.3)
    # Fragmenting makes the sphere one surface bounding both blocks.
    occ.fragment([(3, box)], [(3, ball)])


MODELS = [("cylinder", cylinder), ("disk_with_holes", disk_with_holes),
          ("sphere_in_box", sphere_in_box), ("l_part", make_samples.l_part)]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    size = float(sys.argv[2]) if len(sys.argv) == 3 else 0.05
    os.makedirs(folder, exist_ok=True)
    gmsh.initialize(sys.argv[:1])
    try:
        for name, build in MODELS:
            make_samples.make(name, build, size, True, folder)
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main()
