#!/usr/bin/python3
"""Meshes one of the parts users bring with gmsh's plain tetrahedral mesher (Debian packages
gmsh and python3-gmsh; run with the system interpreter):

    /usr/bin/python3 bench/make_user_models.py NAME NB_TETRAHEDRA OUTPUT

NAME is box, cylinder, two_blocks, holed_part or torus; the mesh size is chosen from the
part's volume so that the mesh has about NB_TETRAHEDRA tetrahedra. Writes MSH 4.1 binary
with every entity saved and prints the mesh size and the number of tetrahedra. The whole
run is what gmsh takes to mesh the part, so bench/remesh_user_models.py times it beside the
remesh of the same part."""

import os
import sys

import gmsh

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "data"))
sys.path.insert(0, HERE)
import make_samples  # noqa: E402  (the sample models' shapes and meshing settings)
import make_varied_models  # noqa: E402

PARTS = {
    "box": make_samples.cube,
    "cylinder": make_samples.cylinder,
    "two_blocks": make_samples.two_cubes,
    "holed_part": make_samples.l_part,
    "torus": make_varied_models.torus,
}

# gmsh fills the unit box at size 0.05 with about this many tetrahedra; the count goes
# with the volume over the size cubed.
UNIT_BOX_TETRAHEDRA_AT_005 = 37000


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in PARTS:
        sys.exit(__doc__)
    name, nb_tetrahedra, output = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    gmsh.initialize(sys.argv[:1])
    try:
        gmsh.model.add(name)
        PARTS[name]()
        gmsh.model.occ.synchronize()
        volume = sum(gmsh.model.occ.getMass(3, tag) for _, tag in gmsh.model.getEntities(3))
        size = 0.05 * (UNIT_BOX_TETRAHEDRA_AT_005 * volume / nb_tetrahedra) ** (1 / 3)
        gmsh.model.remove()
        folder = os.path.dirname(os.path.abspath(output))
        nb_made = make_samples.make(name, PARTS[name], size, True, folder)
        os.replace(os.path.join(folder, name + ".msh"), output)
        print(f"{size:.6g} {nb_made}")
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main()
