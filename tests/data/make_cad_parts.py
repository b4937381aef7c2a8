"""Writes the CAD parts and the grouped model the tool's CAD test runs on,
with gmsh's OpenCASCADE kernel: python3 make_cad_parts.py FOLDER.

  bracket.step  a 40 x 20 x 10 mm plate with a 10 mm hole and filleted
                vertical edges (a part drawn in millimetres)
  pair.step     two unit cubes side by side (solids sharing a face)
  grouped.msh   a unit box meshed with tetrahedra, its x = 0 face in
                "inlet", its x = 1 face in "outlet" and "walls", the
                volume in "fluid" (MSH 4.1, every entity saved)
  box_0.1.msh   a unit box meshed with tetrahedra of size 0.1, as users
                mesh one (MSH 4.1)
"""

import sys

import gmsh


def bracket(path):
    occ = gmsh.model.occ
    plate = occ.addBox(0, 0, 0, 40, 20, 10)
    vertical = [tag for dim, tag in gmsh.model.occ.getEntities(1)]
    occ.synchronize()
    edges = []
    for tag in vertical:
        low, high = gmsh.model.getBoundingBox(1, tag)[2], gmsh.model.getBoundingBox(1, tag)[5]
        if high - low > 9:
            edges.append(tag)
    occ.fillet([plate], edges, [3])
    hole = occ.addCylinder(20, 10, -1, 0, 0, 12, 5)
    occ.cut([(3, plate)], [(3, hole)])
    occ.synchronize()
    gmsh.write(path)


def pair(path):
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
    gmsh.model.occ.addBox(1, 0, 0, 1, 1, 1)
    gmsh.model.occ.synchronize()
    gmsh.write(path)


def grouped(path):
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
    gmsh.model.occ.synchronize()
    faces = {}
    for _, tag in gmsh.model.getEntities(2):
        x = gmsh.model.occ.getCenterOfMass(2, tag)[0]
        faces.setdefault(round(x, 6), []).append(tag)
    for name, tags in (("inlet", faces[0.0]), ("outlet", faces[1.0]), ("walls", faces[1.0])):
        gmsh.model.setPhysicalName(2, gmsh.model.addPhysicalGroup(2, tags), name)
    gmsh.model.setPhysicalName(3, gmsh.model.addPhysicalGroup(3, [1]), "fluid")
    gmsh.option.setNumber("Mesh.MeshSizeMax", 0.25)
    gmsh.model.mesh.generate(3)
    gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
    gmsh.option.setNumber("Mesh.SaveAll", 1)
    gmsh.write(path)


def box(path):
    gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
    gmsh.model.occ.synchronize()
    gmsh.option.setNumber("Mesh.MeshSizeMin", 0.1)
    gmsh.option.setNumber("Mesh.MeshSizeMax", 0.1)
    gmsh.model.mesh.generate(3)
    gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
    gmsh.write(path)


def main(folder):
    gmsh.initialize(readConfigFiles=False)
    gmsh.option.setNumber("General.Terminal", 0)
    for name, make in (("bracket.step", bracket), ("pair.step", pair),
                       ("grouped.msh", grouped), ("box_0.1.msh", box)):
        gmsh.model.add(name)
        make(f"{folder}/{name}")
        gmsh.model.remove()
    gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1])
