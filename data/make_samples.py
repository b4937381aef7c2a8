#!/usr/bin/python3
"""Regenerates the sample models of this folder with gmsh (Debian packages gmsh and
python3-gmsh; run with the system interpreter: /usr/bin/python3 data/make_samples.py).

Each model is a small tetrahedral mesh written as MSH 4.1, ASCII unless the name says
binary. Every geometric entity is saved, with or without physical groups."""

import contextlib
import os
import sys

import gmsh

HERE = os.path.dirname(os.path.abspath(__file__))


def cube():
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)


def cylinder():
    gmsh.model.occ.addCylinder(0, 0, 0, 0, 0, 2, 0.5)


def two_cubes():
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
    gmsh.model.occ.addBox(1, 0, 0, 1, 1, 1)
    # Fragmenting makes the shared face one surface bounding both blocks.
    gmsh.model.occ.fragment([(3, 1)], [(3, 2)])


def sphere_in_cube():
    box = gmsh.model.occ.addBox(-1, -1, -1, 2, 2, 2)
    ball = gmsh.model.occ.addSphere(0, 0, 0, 0.5)
    gmsh.model.occ.fragment([(3, box)], [(3, ball)])


def cube_internal_line():
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
    a = gmsh.model.occ.addPoint(0.3, 0.4, 0.3)
    b = gmsh.model.occ.addPoint(0.7, 0.6, 0.7)
    line = gmsh.model.occ.addLine(a, b)
    gmsh.model.occ.synchronize()
    gmsh.model.mesh.embed(1, [line], 3, 1)


def l_part():
    """An L-shaped plate with a filleted inner corner and two through holes."""
    occ = gmsh.model.occ
    foot = occ.addBox(0, 0, 0, 1, 0.4, 0.3)
    leg = occ.addBox(0, 0, 0, 0.3, 1, 0.3)
    part, _ = occ.fuse([(3, foot)], [(3, leg)])
    occ.synchronize()
    # The inner corner edge, parallel to z at (0.3, 0.4).
    inner = [tag for dim, tag in gmsh.model.getEntities(1)
             if all(abs(a - b) < 1e-6 for a, b in
                    zip(gmsh.model.occ.getCenterOfMass(1, tag), (0.3, 0.4, 0.15)))]
    part = occ.fillet([part[0][1]], inner, [0.15])
    holes = [(3, occ.addCylinder(0.75, 0.2, 0, 0, 0, 0.3, 0.08)),
             (3, occ.addCylinder(0.15, 0.75, 0, 0, 0, 0.3, 0.08))]
    occ.cut(part, holes)


def stacked_boxes():
    """Three boxes stacked, the top one smaller: the middle box's top face is split
    into the face under the top box and the ring around it."""
    occ = gmsh.model.occ
    bottom = occ.addBox(0, 0, 0, 1, 1, 0.5)
    middle = occ.addBox(0, 0, 0.5, 1, 1, 0.5)
    top = occ.addBox(0.25, 0.25, 1, 0.5, 0.5, 0.5)
    occ.fragment([(3, bottom)], [(3, middle), (3, top)])


SAMPLES = [
    # name, builder, target size, binary
    ("cube", cube, 0.25, False),
    ("cylinder", cylinder, 0.25, False),
    ("two_cubes", two_cubes, 0.3, False),
    ("two_cubes_binary", two_cubes, 0.3, True),
    ("sphere_in_cube", sphere_in_cube, 0.3, False),
    ("cube_internal_line", cube_internal_line, 0.25, False),
    ("l_part", l_part, 0.1, False),
    ("stacked_boxes", stacked_boxes, 0.25, False),
]


def make(name, build, size, binary, folder=HERE):
    """Meshes the model and writes it as NAME.msh into the folder; gives the number of
    tetrahedra."""
    gmsh.model.add(name)
    build()
    gmsh.model.occ.synchronize()
    gmsh.option.setNumber("Mesh.MeshSizeMin", size)
    gmsh.option.setNumber("Mesh.MeshSizeMax", size)
    gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
    gmsh.option.setNumber("Mesh.Binary", 1 if binary else 0)
    gmsh.option.setNumber("Mesh.SaveAll", 1)
    gmsh.option.setNumber("General.Verbosity", 2)
    gmsh.model.mesh.generate(3)
    gmsh.write(os.path.join(folder, name + ".msh"))
    nb_tetrahedra = len(gmsh.model.mesh.getElementsByType(4)[0])
    gmsh.model.remove()
    return nb_tetrahedra


@contextlib.contextmanager
def output_folder(usage):
    """For the scripts that write models into the folder their one argument names: gives
    that folder, made if missing, with gmsh running; exits with `usage` without it."""
    if len(sys.argv) != 2:
        sys.exit(usage)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    gmsh.initialize(sys.argv[:1])
    try:
        yield folder
    finally:
        gmsh.finalize()


def main():
    gmsh.initialize(sys.argv[:1])
    try:
        for sample in SAMPLES:
            make(*sample)
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main()
