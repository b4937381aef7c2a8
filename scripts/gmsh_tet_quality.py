#!/usr/bin/python3
"""Quality of gmsh's own tetrahedral mesh of a sample model at a target size, to
compare with `ostra-hybrid tet-remesh`: meshes the sample's geometry (from
data/make_samples.py, or with --curved from bench/make_curved_models.py) with
gmsh's default 3D Delaunay and optimization, and prints the tetrahedron count,
the share of edges within [0.7, 1.4] x size, and the min and mean
inradius-to-circumradius ratio (1 for a regular tetrahedron).
Needs Debian's gmsh and python3-gmsh:
    /usr/bin/python3 scripts/gmsh_tet_quality.py NAME SIZE [--curved]"""

import math
import os
import sys

import gmsh

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_samples  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import make_curved_models  # noqa: E402


def quality(p):
    def sub(a, b):
        return [a[i] - b[i] for i in range(3)]

    def cross(a, b):
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]

    def dot(a, b):
        return sum(a[i] * b[i] for i in range(3))

    def norm(a):
        return math.sqrt(dot(a, a))

    volume = abs(dot(cross(sub(p[1], p[0]), sub(p[2], p[0])), sub(p[3], p[0]))) / 6
    if volume == 0:
        return 0.0
    area = sum(norm(cross(sub(p[(f + 2) % 4], p[(f + 1) % 4]), sub(p[(f + 3) % 4], p[(f + 1) % 4]))) / 2
               for f in range(4))
    inradius = 3 * volume / area
    x = norm(sub(p[0], p[1])) * norm(sub(p[2], p[3]))
    y = norm(sub(p[0], p[2])) * norm(sub(p[1], p[3]))
    z = norm(sub(p[0], p[3])) * norm(sub(p[1], p[2]))
    circumradius = math.sqrt(max((x + y + z) * (x + y - z) * (x - y + z) * (-x + y + z), 0)) / (24 * volume)
    return min(1.0, 3 * inradius / circumradius)


def main():
    name, size = sys.argv[1], float(sys.argv[2])
    models = (make_curved_models.MODELS if sys.argv[3:] == ["--curved"]
              else [sample[:2] for sample in make_samples.SAMPLES])
    build = dict(models)[name]
    gmsh.initialize(sys.argv[:1])
    try:
        gmsh.option.setNumber("General.Verbosity", 1)
        gmsh.model.add(name)
        build()
        gmsh.model.occ.synchronize()
        gmsh.option.setNumber("Mesh.MeshSizeMin", size)
        gmsh.option.setNumber("Mesh.MeshSizeMax", size)
        gmsh.model.mesh.generate(3)
        tags, coordinates, _ = gmsh.model.mesh.getNodes()
        points = {int(t): coordinates[3 * i:3 * i + 3] for i, t in enumerate(tags)}
        _, _, nodes = gmsh.model.mesh.getElements(3)
        tetrahedra = [nodes[0][4 * i:4 * i + 4] for i in range(len(nodes[0]) // 4)]
        qualities = [quality([points[int(n)] for n in t]) for t in tetrahedra]
        edges = set()
        for t in tetrahedra:
            for i in range(4):
                for j in range(i + 1, 4):
                    edges.add((min(int(t[i]), int(t[j])), max(int(t[i]), int(t[j]))))
        in_range = sum(1 for a, b in edges
                       if 0.7 <= math.dist(points[a], points[b]) / size <= 1.4)
        print(f"{name} at {size}: {len(tetrahedra)} tetrahedra, "
              f"{100 * in_range / len(edges):.1f} % of edges within [0.7, 1.4] x size, "
              f"quality min {min(qualities):.4f} mean {sum(qualities) / len(qualities):.4f}")
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main()
