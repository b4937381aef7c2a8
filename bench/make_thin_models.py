#!/usr/bin/python3
"""Generates parts whose curved walls have a radius of two or three target sizes and whose
thinnest features are two or three target sizes across, on which the hexahedra's share of
the remesh is measured, with gmsh (Debian packages gmsh and python3-gmsh; run with the
system interpreter):

    /usr/bin/python3 bench/make_thin_models.py OUTPUT_FOLDER

Writes NAME_coarse.msh, meshed at the part's coarse size, and NAME_fine.msh, at half of it
(MSH 4.1 ASCII, every entity saved), and prints one line per file, `PATH:SIZE`, the
arguments bench/remesh_survey.sh takes to remesh each at its own size."""

import os
import sys

import gmsh

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_samples  # noqa: E402  (the sample models' meshing settings)
from make_varied_models import nested_spheres, torus  # noqa: E402


def frustum():
    gmsh.model.occ.addCone(0, 0, 0, 0, 0, 1.2, 0.6, 0.25)


def pipe_tee():
    occ = gmsh.model.occ
    run = occ.addCylinder(-1, 0, 0, 2, 0, 0, 0.3)
    branch = occ.addCylinder(0, 0, 0, 0, 0, 0.9, 0.22)
    occ.fuse([(3, run)], [(3, branch)])


def plate_with_holes():
    occ = gmsh.model.occ
    plate = occ.addBox(0, 0, 0, 2, 1, 0.25)
    holes = [(3, occ.addCylinder(x, 0.5, 0, 0, 0, 0.25, 0.15)) for x in (0.5, 1.5)]
    occ.cut([(3, plate)], holes)


def bolt():
    occ = gmsh.model.occ
    head = occ.addCylinder(0, 0, 0, 0, 0, 0.3, 0.5)
    shank = occ.addCylinder(0, 0, 0.3, 0, 0, 1.2, 0.3)
    bolt, _ = occ.fuse([(3, head)], [(3, shank)])
    groove = occ.addTorus(0, 0, 1.0, 0.3, 0.08)
    occ.cut(bolt, [(3, groove)])


def filleted_bracket():
    """A bracket in millimetres: a foot and a web with filleted edges and two bolt holes."""
    occ = gmsh.model.occ
    foot = occ.addBox(0, 0, 0, 60, 30, 10)
    web = occ.addBox(0, 0, 0, 10, 30, 40)
    part, _ = occ.fuse([(3, foot)], [(3, web)])
    occ.synchronize()
    # The upright edges of the foot's free end and the inner edge between web and foot.
    edges = [tag for _, tag in occ.getEntitiesInBoundingBox(59, -1, -1, 61, 31, 11, 1)
             if abs(gmsh.model.getBoundingBox(1, tag)[5] - gmsh.model.getBoundingBox(1, tag)[2]) > 9]
    edges += [tag for _, tag in occ.getEntitiesInBoundingBox(9, -1, 9, 11, 31, 11, 1)]
    part = occ.fillet([part[0][1]], edges, [5])
    holes = [(3, occ.addCylinder(x, 15, 0, 0, 0, 10, 5)) for x in (25, 45)]
    occ.cut(part, holes)


# Name, builder, coarse size.
MODELS = [("torus", torus, 0.14), ("frustum", frustum, 0.1), ("pipe_tee", pipe_tee, 0.1),
          ("plate_with_holes", plate_with_holes, 0.1),
          ("nested_spheres", nested_spheres, 0.2), ("bolt", bolt, 0.1),
          ("filleted_bracket", filleted_bracket, 2.0)]


def main():
    with make_samples.output_folder(__doc__) as folder:
        for name, build, size in MODELS:
            for suffix, mesh_size in (("coarse", size), ("fine", size / 2)):
                make_samples.make(f"{name}_{suffix}", build, mesh_size, False, folder)
                print(f"{os.path.join(folder, name + '_' + suffix)}.msh:{mesh_size:g}")


if __name__ == "__main__":
    main()
