#!/usr/bin/python3
"""Generates small machine parts drawn in millimetres, the kind users bring from CAD, with
gmsh's OpenCASCADE kernel (Debian packages gmsh and python3-gmsh; run with the system
interpreter):

    /usr/bin/python3 bench/make_industrial_models.py OUTPUT_FOLDER

Each part is written as a STEP file, read back from it as a user's part would be, and meshed
at a thirtieth of its bounding box's diagonal ("coarse") and at half that ("fine"), as MSH
4.1 ASCII with every entity saved: a hexagon-head screw, a chamfered hexagon nut, a pillow
block with a bored boss and two bolt holes, and a flange with a hub and six bolt holes.
Prints one MODEL.msh:SIZE line per mesh, as bench/remesh_survey.sh takes them."""

import math
import os
import sys

import gmsh

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_samples  # noqa: E402  (the sample models' meshing settings)


def hexagonal_prism(z, height, across_flats):
    """A prism on a regular hexagon with two flats parallel to the x axis."""
    occ = gmsh.model.occ
    radius = across_flats / math.sqrt(3)
    points = [occ.addPoint(radius * math.cos(math.pi / 3 * k), radius * math.sin(math.pi / 3 * k), z)
              for k in range(6)]
    lines = [occ.addLine(points[k], points[(k + 1) % 6]) for k in range(6)]
    face = occ.addPlaneSurface([occ.addCurveLoop(lines)])
    return occ.extrude([(2, face)], 0, 0, height)[1][1]


def chamfered(prism, z_low, z_high, across_flats):
    """The prism with its corners turned off at 30 degrees to both ends, as on nuts and screw
    heads: its intersection with a double cone whose ends are circles just inside the flats."""
    occ = gmsh.model.occ
    end_radius = 0.95 * across_flats / 2
    half = (z_high - z_low) / 2
    middle_radius = end_radius + half / math.tan(math.radians(30))
    lower = occ.addCone(0, 0, z_low, 0, 0, half, end_radius, middle_radius)
    upper = occ.addCone(0, 0, z_low + half, 0, 0, half, middle_radius, end_radius)
    solid, _ = occ.fuse([(3, lower)], [(3, upper)])
    result, _ = occ.intersect([(3, prism)], solid)
    return result[0][1]


def hex_screw():
    occ = gmsh.model.occ
    head = chamfered(hexagonal_prism(0, 5.3, 13), 0, 5.3, 13)
    shank = occ.addCylinder(0, 0, -30, 0, 0, 30, 4)
    tip = occ.addCone(0, 0, -30, 0, 0, 1, 3.2, 4)
    shank_end = occ.addCylinder(0, 0, -30, 0, 0, 1, 4)
    trimmed, _ = occ.cut([(3, shank_end)], [(3, tip)])
    shank, _ = occ.cut([(3, shank)], trimmed)
    occ.fuse([(3, head)], shank)


def hex_nut():
    occ = gmsh.model.occ
    body = chamfered(hexagonal_prism(0, 6.5, 13), 0, 6.5, 13)
    bore = occ.addCylinder(0, 0, 0, 0, 0, 6.5, 3.4)
    occ.cut([(3, body)], [(3, bore)])


def pillow_block():
    occ = gmsh.model.occ
    base = occ.addBox(-30, -10, 0, 60, 20, 10)
    boss = occ.addCylinder(0, -10, 22, 0, 20, 0, 14)
    web = occ.addBox(-14, -10, 10, 28, 20, 12)
    block, _ = occ.fuse([(3, base)], [(3, boss), (3, web)])
    occ.synchronize()
    # The base's four upright corner edges.
    edges = [tag for x in (-30, 30) for y in (-10, 10)
             for _, tag in occ.getEntitiesInBoundingBox(x - 0.1, y - 0.1, -0.1, x + 0.1, y + 0.1,
                                                        10.1, 1)]
    block = occ.fillet([block[0][1]], edges, [3])
    holes = [(3, occ.addCylinder(x, 0, 0, 0, 0, 10, 3)) for x in (-22, 22)]
    bore = occ.addCylinder(0, -10, 22, 0, 20, 0, 8)
    occ.cut(block, holes + [(3, bore)])


def flange():
    occ = gmsh.model.occ
    disc = occ.addCylinder(0, 0, 0, 0, 0, 8, 30)
    hub = occ.addCylinder(0, 0, 8, 0, 0, 15, 15)
    part, _ = occ.fuse([(3, disc)], [(3, hub)])
    occ.synchronize()
    # The circle where the hub meets the disc.
    edges = [tag for _, tag in occ.getEntitiesInBoundingBox(-15.1, -15.1, 7.9, 15.1, 15.1, 8.1, 1)]
    part = occ.fillet([part[0][1]], edges, [2])
    holes = [(3, occ.addCylinder(22.5 * math.cos(k * math.pi / 3), 22.5 * math.sin(k * math.pi / 3),
                                 0, 0, 0, 8, 3)) for k in range(6)]
    bore = occ.addCylinder(0, 0, 0, 0, 0, 23, 10)
    occ.cut(part, holes + [(3, bore)])


MODELS = [("hex_screw", hex_screw), ("hex_nut", hex_nut), ("pillow_block", pillow_block),
          ("flange", flange)]


def write_step(name, build, folder):
    """Builds the part and writes it as NAME.step; gives its bounding box's diagonal."""
    gmsh.model.add(name)
    build()
    gmsh.model.occ.synchronize()
    path = os.path.join(folder, name + ".step")
    gmsh.write(path)
    box = gmsh.model.getBoundingBox(-1, -1)
    gmsh.model.remove()
    return path, math.dist(box[:3], box[3:])


def main():
    with make_samples.output_folder(__doc__) as folder:
        for name, build in MODELS:
            step, diagonal = write_step(name, build, folder)
            for suffix, size in (("coarse", diagonal / 30), ("fine", diagonal / 60)):
                size = float(f"{size:.2g}")
                make_samples.make(f"{name}_{suffix}",
                                  lambda: gmsh.model.occ.importShapes(step), size, False, folder)
                print(f"{os.path.join(folder, name + '_' + suffix)}.msh:{size:g}")


if __name__ == "__main__":
    main()
