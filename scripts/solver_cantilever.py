#!/usr/bin/python3
"""The cantilever of scripts/check_solvers.sh, solved by CalculiX (ccx) on meshes of
one beam: gmsh's tetrahedra (C3D4 through our .inp export, and C3D10, gmsh's
second-order tetrahedra as a user would take them for bending) and our hex-dominant
remesh of them (our .inp export: hexahedra as C3D8I by default, as C3D8 with
--specified). Prints each tip deflection against beam theory.

Usage: solver_cantilever.py TOOL WORK_FOLDER
"""

import math
import os
import subprocess
import sys

import gmsh

LENGTH, WIDTH, HEIGHT = 10.0, 1.0, 1.0
YOUNG, POISSON = 210e9, 0.3
LOAD = 1e6  # total, downwards (-z), spread evenly over the end face's nodes
SIZE = HEIGHT / 3  # about three elements across


def beam_theory():
    """Tip deflection: Euler-Bernoulli bending, and the same with Timoshenko's shear
    term (Cowper's shear coefficient of a rectangle, 10 (1 + nu) / (12 + 11 nu))."""
    inertia = WIDTH * HEIGHT**3 / 12
    bending = LOAD * LENGTH**3 / (3 * YOUNG * inertia)
    shear_modulus = YOUNG / (2 * (1 + POISSON))
    kappa = 10 * (1 + POISSON) / (12 + 11 * POISSON)
    shear = LOAD * LENGTH / (kappa * shear_modulus * WIDTH * HEIGHT)
    return bending, bending + shear


def make_beam(folder):
    """gmsh's tetrahedra of the beam: as MSH 4.1 for our tool, and second-order
    as an .inp of C3D10 (gmsh's 10-node numbering put into CalculiX's)."""
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    gmsh.model.add("beam")
    gmsh.model.occ.addBox(0, 0, 0, LENGTH, WIDTH, HEIGHT)
    gmsh.model.occ.synchronize()
    gmsh.option.setNumber("Mesh.MeshSizeMin", SIZE)
    gmsh.option.setNumber("Mesh.MeshSizeMax", SIZE)
    gmsh.model.mesh.generate(3)
    gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
    msh = os.path.join(folder, "beam.msh")
    gmsh.write(msh)
    gmsh.model.mesh.setOrder(2)
    tags, coordinates, _ = gmsh.model.mesh.getNodes()
    _, element_tags, element_nodes = gmsh.model.mesh.getElements(3)
    gmsh.finalize()
    gmsh_to_ccx = [0, 1, 2, 3, 4, 5, 6, 7, 9, 8]
    lines = ["*NODE, NSET=NALL"]
    for k, tag in enumerate(tags):
        x, y, z = coordinates[3 * k:3 * k + 3]
        lines.append(f"{tag}, {x!r}, {y!r}, {z!r}")
    lines.append("*ELEMENT, TYPE=C3D10, ELSET=EALL")
    nodes = element_nodes[0]
    for k, tag in enumerate(element_tags[0]):
        element = nodes[10 * k:10 * k + 10]
        lines.append(", ".join(str(v) for v in [tag] + [element[i] for i in gmsh_to_ccx]))
    c3d10 = os.path.join(folder, "beam_c3d10.inp")
    with open(c3d10, "w") as out:
        out.write("\n".join(lines) + "\n")
    return msh, c3d10


def read_nodes(inp):
    nodes, reading = {}, False
    with open(inp) as lines:
        for line in lines:
            if line.startswith("*"):
                reading = line.upper().startswith("*NODE")
            elif reading:
                values = line.split(",")
                nodes[int(values[0])] = tuple(float(v) for v in values[1:4])
    return nodes


def element_counts(inp):
    counts, kind = {}, None
    with open(inp) as lines:
        for line in lines:
            if line.startswith("*"):
                upper = line.upper().replace(" ", "")
                kind = upper.split("TYPE=")[1].split(",")[0].strip() \
                    if upper.startswith("*ELEMENT,") else None
            elif kind:
                counts[kind] = counts.get(kind, 0) + 1
    return counts


def solve(folder, name, mesh_inp):
    """Clamps x = 0, loads the end face, runs ccx; returns the mean vertical
    displacement of the end face's nodes."""
    nodes = read_nodes(mesh_inp)
    tolerance = 1e-6 * LENGTH
    fixed = [n for n, (x, _, _) in nodes.items() if abs(x) < tolerance]
    tip = [n for n, (x, _, _) in nodes.items() if abs(x - LENGTH) < tolerance]
    job = os.path.join(folder, name)

    def node_set(set_name, members):
        rows = [", ".join(str(n) for n in members[k:k + 16]) for k in range(0, len(members), 16)]
        return [f"*NSET, NSET={set_name}"] + rows

    lines = [f"*INCLUDE, INPUT={os.path.abspath(mesh_inp)}"]
    lines += node_set("FIXED", fixed) + node_set("TIP", tip)
    lines += ["*MATERIAL, NAME=STEEL", "*ELASTIC", f"{YOUNG}, {POISSON}",
              "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL",
              "*BOUNDARY", "FIXED, 1, 3",
              "*STEP", "*STATIC", "*CLOAD"]
    lines += [f"{n}, 3, {-LOAD / len(tip)!r}" for n in tip]
    lines += ["*NODE PRINT, NSET=TIP", "U", "*END STEP"]
    with open(job + ".inp", "w") as out:
        out.write("\n".join(lines) + "\n")
    run = subprocess.run(["ccx", "-i", name], cwd=folder, capture_output=True, text=True)
    log = run.stdout + run.stderr
    with open(job + ".log", "w") as out:
        out.write(log)
    if run.returncode != 0 or "*ERROR" in log:
        raise SystemExit(f"ccx failed on {name}; see {job}.log")
    displacements, reading = [], False
    with open(job + ".dat") as lines:
        for line in lines:
            if "displacements" in line:
                reading = True
            elif reading and line.strip():
                displacements.append(float(line.split()[3]))
    return -sum(displacements) / len(displacements), log


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    msh, c3d10 = make_beam(folder)
    c3d4 = os.path.join(folder, "beam_c3d4.inp")
    subprocess.run([tool, "--quiet", "convert", msh, c3d4], check=True,
                   stdout=subprocess.DEVNULL)
    remeshed = os.path.join(folder, "beam_hex.vx_brep")
    subprocess.run([tool, "--quiet", "remesh", msh, repr(SIZE), remeshed], check=True,
                   stdout=subprocess.DEVNULL)
    # The tool writes hexahedra as C3D8I (incompatible modes) by default, and as
    # C3D8 (full integration) with --specified.
    hex_dominant = os.path.join(folder, "beam_hex.inp")
    hex_dominant_c3d8 = os.path.join(folder, "beam_hex_c3d8.inp")
    subprocess.run([tool, "--quiet", "convert", remeshed, hex_dominant], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([tool, "--quiet", "--specified", "convert", remeshed, hex_dominant_c3d8],
                   check=True, stdout=subprocess.DEVNULL)
    bending, timoshenko = beam_theory()
    print(f"Cantilever {LENGTH:g} x {WIDTH:g} x {HEIGHT:g}, E = {YOUNG:g}, nu = {POISSON:g}, "
          f"P = {LOAD:g} at x = L, clamped at x = 0; mesh size {SIZE:.3f}")
    print(f"Beam theory tip deflection: Euler-Bernoulli {bending:.6e}, with Timoshenko "
          f"shear (Cowper kappa) {timoshenko:.6e}")
    print(f"{'mesh':<34} {'elements':<40} {'tip deflection':>14} {'vs E-B':>8} {'vs Timo':>8}")
    for label, inp in (("gmsh tetrahedra, C3D4 (our .inp)", c3d4),
                       ("gmsh tetrahedra, C3D10", c3d10),
                       ("hex-dominant remesh (our .inp)", hex_dominant),
                       ("the same, --specified", hex_dominant_c3d8)):
        name = os.path.splitext(os.path.basename(inp))[0] + "_job"
        deflection, log = solve(folder, name, inp)
        counts = " ".join(f"{k}:{v}" for k, v in sorted(element_counts(inp).items()))
        print(f"{label:<34} {counts:<40} {deflection:14.6e} "
              f"{100 * (deflection / bending - 1):+7.2f}% {100 * (deflection / timoshenko - 1):+7.2f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
