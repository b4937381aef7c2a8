#!/usr/bin/python3
"""What a finite-volume solver's mesh check says of a mixed mesh's faces: for
every face between two cells, the non-orthogonality (the angle between the
face's area vector and the line joining the two cell centres) and the
skewness (how far from the face centre that line crosses the face, per the
distance from the centre to the face's edge that way); for boundary faces, the
skewness against the face's normal line through the cell centre. Face and
cell centres are the area- and volume-weighted ones a finite-volume code
uses (triangles around the face's mean point, pyramids from the faces to the
mean of the face centres), so the figures are those of OpenFOAM's checkMesh.
Reads a .msh (any version gmsh reads) or .vtu through python3-gmsh.
Usage: bench/face_orthogonality.py [--worst N] MESH [MESH...]
Prints one line per mesh: max non-orthogonality, faces above 65 and 70
degrees, max internal and boundary skewness, the cell counts; with --worst,
then the N least orthogonal faces, with the types of their two cells, what
their vertices are (H a hexahedron's, C on a corner, L on a line, S on a
surface, A a pyramid's apex, F free in a block; the first that applies) and
the tetrahedra's 3 r / R: the vertices a move may take."""

import sys

import gmsh
import numpy as np

# Faces of each gmsh element type, in its node order.
FACES = {
    4: [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)],
    5: [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)],
    6: [(0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)],
    7: [(0, 3, 2, 1), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)],
}
NAMES = {4: "tet", 5: "hex", 6: "prism", 7: "pyr"}


def face_geometry(points):
    """Centre and area vector of faces given as an (n, k, 3) array."""
    mean = points.mean(axis=1)
    k = points.shape[1]
    area = np.zeros_like(mean)
    weighted = np.zeros_like(mean)
    total = np.zeros(len(mean))
    for i in range(k):
        a = points[:, i]
        b = points[:, (i + 1) % k]
        normal = np.cross(a - mean, b - mean) / 2
        centre = (a + b + mean) / 3
        area += normal
        # Weighted by the triangle's area projected on the face's direction,
        # as the finite-volume code does.
        weighted += centre * np.linalg.norm(normal, axis=1)[:, None]
        total += np.linalg.norm(normal, axis=1)
    safe = np.where(total > 0, total, 1)
    centre = np.where(total[:, None] > 0, weighted / safe[:, None], mean)
    return centre, area


def tetrahedron_quality(points):
    """3 r / R: 1 for a regular tetrahedron, 0 for a flat one."""
    a, b, c, d = points
    volume = abs(np.dot(b - a, np.cross(c - a, d - a))) / 6
    if volume == 0:
        return 0.
    area = sum(np.linalg.norm(np.cross(points[j] - points[i], points[k] - points[i])) / 2
               for i, j, k in ((0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)))
    # The circumradius from the products of opposite edges (a triangle's
    # sides, Crelle's formula).
    sides = [np.linalg.norm(b - a) * np.linalg.norm(c - d),
             np.linalg.norm(c - a) * np.linalg.norm(b - d),
             np.linalg.norm(d - a) * np.linalg.norm(b - c)]
    half = sum(sides) / 2
    product = half * (half - sides[0]) * (half - sides[1]) * (half - sides[2])
    circumradius = np.sqrt(max(product, 0)) / (6 * volume)
    return 3 * (3 * volume / area) / circumradius


def measure(path, nb_worst=0):
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    gmsh.open(path)
    tags, coords, _ = gmsh.model.mesh.getNodes()
    position = np.zeros((int(tags.max()) + 1, 3))
    position[tags.astype(np.int64)] = coords.reshape(-1, 3)
    # The lowest dimension of an entity each node lies on.
    node_dimension = np.full(len(position), 3)
    for dimension in (2, 1, 0):
        for _, tag in gmsh.model.getEntities(dimension):
            on, _, _ = gmsh.model.mesh.getNodes(dimension, tag, includeBoundary=True)
            on = on.astype(np.int64)
            node_dimension[on] = np.minimum(node_dimension[on], dimension)
    hexahedron_nodes = np.zeros(len(position), dtype=bool)
    apex_nodes = np.zeros(len(position), dtype=bool)
    cell_nodes = []
    counts = {}
    cell_centres = []
    nb_cells = 0
    cell_types = []
    face_keys = []
    face_cells = []
    face_centres = []
    face_areas = []
    face_points = []
    for element_type, _, nodes in zip(*gmsh.model.mesh.getElements(3)):
        if element_type not in FACES:
            raise SystemExit(f"{path}: element type {element_type} not handled")
        k = {4: 4, 5: 8, 6: 6, 7: 5}[element_type]
        cells = nodes.astype(np.int64).reshape(-1, k)
        counts[NAMES[element_type]] = len(cells)
        cell_types += [NAMES[element_type]] * len(cells)
        cell_nodes += list(cells)
        if element_type == 5:
            hexahedron_nodes[cells.ravel()] = True
        if element_type == 7:
            apex_nodes[cells[:, 4]] = True
        first = nb_cells
        nb_cells += len(cells)
        centres_of_faces = []
        areas_of_faces = []
        for face in FACES[element_type]:
            vertices = cells[:, face]
            centre, area = face_geometry(position[vertices])
            centres_of_faces.append(centre)
            areas_of_faces.append(area)
            padded = np.sort(vertices, axis=1)
            if padded.shape[1] == 3:
                padded = np.hstack([np.full((len(padded), 1), -1), padded])
            face_keys.append(padded)
            face_cells.append(np.arange(first, nb_cells))
            face_centres.append(centre)
            face_areas.append(area)
            face_points.append([position[vertices[:, i]] for i in range(len(face))])
        estimate = np.mean(centres_of_faces, axis=0)
        volume = np.zeros(len(cells))
        weighted = np.zeros((len(cells), 3))
        for centre, area in zip(centres_of_faces, areas_of_faces):
            pyramid = np.abs(np.einsum("ij,ij->i", area, centre - estimate)) / 3
            volume += pyramid
            weighted += pyramid[:, None] * (0.75 * centre + 0.25 * estimate)
        safe = np.where(volume > 0, volume, 1)
        cell_centres.append(np.where(volume[:, None] > 0, weighted / safe[:, None], estimate))
    gmsh.finalize()
    centres = np.vstack(cell_centres)
    keys = np.vstack(face_keys)
    owner_of = np.concatenate(face_cells)
    fc = np.vstack(face_centres)
    sf = np.vstack(face_areas)
    # Points of each face, padded to four by repeating the last.
    pts = []
    for group in face_points:
        while len(group) < 4:
            group = group + [group[-1]]
        pts.append(np.stack(group, axis=1))
    fpts = np.vstack(pts)
    order = np.lexsort(keys.T[::-1])
    sorted_keys = keys[order]
    same = np.all(sorted_keys[1:] == sorted_keys[:-1], axis=1)
    first = order[:-1][same]
    second = order[1:][same]
    internal = np.zeros(len(keys), dtype=bool)
    internal[first] = True
    internal[second] = True
    boundary = np.where(~internal)[0]
    # Internal faces: owner = first, neighbour = second.
    c0 = centres[owner_of[first]]
    c1 = centres[owner_of[second]]
    area = sf[first]
    d = c1 - c0
    cosine = np.einsum("ij,ij->i", d, area) / (
        np.linalg.norm(d, axis=1) * np.linalg.norm(area, axis=1) + 1e-300)
    angle = np.degrees(np.arccos(np.clip(np.abs(cosine), -1, 1)))

    def skewness(faces, owner_centre, d):
        cpf = fc[faces] - owner_centre
        s = sf[faces]
        sv = cpf - (np.einsum("ij,ij->i", s, cpf) /
                    (np.einsum("ij,ij->i", s, d) + 1e-300))[:, None] * d
        norm = np.linalg.norm(sv, axis=1)
        hat = sv / (norm[:, None] + 1e-300)
        fd = 0.2 * np.linalg.norm(d, axis=1) + 1e-300
        for i in range(4):
            fd = np.maximum(fd, np.abs(np.einsum("ij,ij->i", hat, fpts[faces, i] - fc[faces])))
        return norm / fd

    internal_skew = skewness(first, c0, d)
    bc = centres[owner_of[boundary]]
    normal = sf[boundary] / (np.linalg.norm(sf[boundary], axis=1)[:, None] + 1e-300)
    bd = normal * np.einsum("ij,ij->i", normal, fc[boundary] - bc)[:, None]
    boundary_skew = skewness(boundary, bc, bd)
    cells = " ".join(f"{name} {counts[name]}" for name in sorted(counts))
    def kind(node):
        if hexahedron_nodes[node]:
            return "H"
        if node_dimension[node] < 3:
            return "CLS"[node_dimension[node]]
        return "A" if apex_nodes[node] else "F"

    def described(cell):
        nodes = cell_nodes[cell]
        text = f"{cell_types[cell]}[{''.join(sorted(kind(n) for n in nodes))}]"
        return text + (f" {tetrahedron_quality(position[nodes]):.3f}" if len(nodes) == 4 else "")

    worst = [f"\n  {angle[k]:6.2f} degrees between {described(owner_of[first[k]])} and "
             f"{described(owner_of[second[k]])} at {np.round(fc[first[k]], 4)}"
             for k in np.argsort(-angle)[:nb_worst]]
    return (f"non-orthogonality max {angle.max():6.2f} above 65: {int((angle > 65).sum())} "
            f"above 70: {int((angle > 70).sum())}  skewness internal {internal_skew.max():6.2f} "
            f"boundary {boundary_skew.max():6.2f}  {cells}" + "".join(worst))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    nb_worst = 0
    if arguments[:1] == ["--worst"]:
        nb_worst = int(arguments[1])
        arguments = arguments[2:]
    for mesh in arguments:
        print(f"{mesh}: {measure(mesh, nb_worst)}", flush=True)
