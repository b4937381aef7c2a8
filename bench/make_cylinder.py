#!/usr/bin/python3
"""Meshes the cylinder of radius 0.5 and height 1 with gmsh at a target size and
writes it as MSH 4.1 binary (run with the system interpreter, which has Debian's
python3-gmsh): make_cylinder.py SIZE OUTPUT."""

import sys

import gmsh


def main():
    size, output = float(sys.argv[1]), sys.argv[2]
    gmsh.initialize(sys.argv[:1])
    try:
        gmsh.model.add("cylinder")
        gmsh.model.occ.addCylinder(0, 0, 0, 0, 0, 1, 0.5)
        gmsh.model.occ.synchronize()
        gmsh.option.setNumber("Mesh.MeshSizeMin", size)
        gmsh.option.setNumber("Mesh.MeshSizeMax", size)
        gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
        gmsh.option.setNumber("Mesh.Binary", 1)
        gmsh.option.setNumber("Mesh.SaveAll", 1)
        gmsh.option.setNumber("General.Verbosity", 2)
        gmsh.model.mesh.generate(3)
        gmsh.write(output)
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main()
