#!/usr/bin/python3
"""Times the whole `ostra-hybrid remesh` on parts meshed by gmsh, phase by phase, beside
gmsh's own plain tetrahedral meshing of the same part in the same run:

    /usr/bin/python3 bench/remesh_user_models.py [--tool PATH] [--parts box,torus,...]
        [--sizes 30k,100k,300k] [--huge] [--threads N] [--coarse]

For each part (box, cylinder, two_blocks, holed_part, torus) and each mesh size (about 30k,
100k and 300k tetrahedra; --huge adds 1M, slow here), the model is made by gmsh on the
first run and kept in build/bench_models/. Each run meshes the part again with gmsh into a
scratch folder (its time is gmsh's), then remeshes the kept model at the input's mesh size
(and, with --coarse, at twice it), reading and writing included. Each phase (the tool's
progress lines, and the steps inside the phases) is printed with its duration, its cost per
input tetrahedron (growth beyond linear shows as a rising figure from one size to the next)
and the process's peak memory when it ended."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PARTS = ["box", "cylinder", "two_blocks", "holed_part", "torus"]
SIZES = {"30k": 30000, "100k": 100000, "300k": 300000, "1M": 1000000}

# With --verbose, the library's lines at the start and end of each phase and of
# each step inside one ("[trace] Relaxation: started", "[trace] surfaces: started,
# 7 steps", "[trace] Relaxation: done in 13s 2ms"); the tool's own line at a
# phase's end ("Relaxation (13.2 s)") says nothing more.
STEP_START = re.compile(r"^\[\w+\] (.+): started(, |$)")
STEP_DONE = re.compile(r"^\[\w+\] (.+): done( \d+(/\d+)?)? in ")


def peak_memory_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def make_model(part, nb_tetrahedra, output):
    """Meshes the part with gmsh; gives the mesh size, the tetrahedra and the seconds."""
    start = time.monotonic()
    printed = subprocess.run(
        ["/usr/bin/python3", os.path.join(HERE, "make_user_models.py"), part,
         str(nb_tetrahedra), output], check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - start
    size, count = printed.split()
    return float(size), int(count), seconds


def remesh(tool, threads, model, size, output):
    """Runs the remesh; gives the total seconds and its parts as (name, seconds, peak MB)
    in order: each part starts at a phase or step line and ends at the next one, so that
    the parts add up to the whole run, what follows a step's end line included."""
    command = [tool, "--verbose"]
    if threads:
        command += ["--threads", str(threads)]
    command += ["remesh", model, f"{size:.6g}", output]
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    parts, seen = [], {}
    name, part_start = "start-up and reading", start

    def begin(new_name, now, peak):
        nonlocal name, part_start
        parts.append((name, now - part_start, peak))
        seen[new_name] = seen.get(new_name, 0) + 1
        name = new_name if seen[new_name] == 1 else f"{new_name} #{seen[new_name]}"
        part_start = now

    for line in process.stderr:
        now = time.monotonic()
        peak = peak_memory_mb(process.pid)
        if match := STEP_START.match(line):
            begin(match.group(1), now, peak)
        elif match := STEP_DONE.match(line):
            begin(f"after {match.group(1)}", now, peak)
    # The whole run's peak, which /proc no longer shows once the process has ended.
    _, status, usage = os.wait4(process.pid, 0)
    end = time.monotonic()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed with exit code {process.returncode}")
    peak = usage.ru_maxrss / 1024
    parts.append((name + " (to the end, writing included)", end - part_start, peak))
    return end - start, parts


def print_parts(parts, nb_tetrahedra):
    for name, seconds, peak in parts:
        # What follows most steps' end lines is only the next step's start.
        if name.startswith("after ") and seconds < 0.01:
            continue
        print(f"    {name[:52]:52s} {seconds:8.2f} s {1e6 * seconds / nb_tetrahedra:8.1f} us/tet"
              f" {peak:8.0f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "bin", "ostra-hybrid"))
    parser.add_argument("--parts", default=",".join(PARTS))
    parser.add_argument("--sizes", default="30k,100k,300k")
    parser.add_argument("--huge", action="store_true", help="adds the 1M size")
    parser.add_argument("--coarse", action="store_true",
                        help="also remeshes at twice the input's mesh size")
    parser.add_argument("--threads", type=int, default=0)
    arguments = parser.parse_args()
    sizes = arguments.sizes.split(",") + (["1M"] if arguments.huge else [])
    models = os.path.join(ROOT, "build", "bench_models")
    os.makedirs(models, exist_ok=True)
    summary = []
    with tempfile.TemporaryDirectory() as scratch:
        for part in arguments.parts.split(","):
            for size_name in sizes:
                model = os.path.join(models, f"{part}_{size_name}.msh")
                mesh_size, count, gmsh_seconds = make_model(
                    part, SIZES[size_name], os.path.join(scratch, "gmsh.msh"))
                if not os.path.exists(model):
                    os.replace(os.path.join(scratch, "gmsh.msh"), model)
                for factor in [1, 2] if arguments.coarse else [1]:
                    target = factor * mesh_size
                    seconds, parts = remesh(arguments.tool, arguments.threads, model,
                                                    target, os.path.join(scratch, "out.msh"))
                    print(f"{part} {size_name}: {count} tetrahedra, remeshed at {target:.4g}"
                          f" in {seconds:.2f} s ({1e4 * seconds / count:.2f} s per 10k"
                          f" tetrahedra), gmsh's tetrahedral meshing {gmsh_seconds:.2f} s"
                          f" (ratio {seconds / gmsh_seconds:.1f})")
                    print_parts(parts, count)
                    summary.append((part, size_name, factor, count, seconds, gmsh_seconds))
                    sys.stdout.flush()
    print(f"{'part':12s} {'size':>5s} {'x':>2s} {'tets':>8s} {'remesh s':>9s} "
          f"{'s/10k':>6s} {'gmsh s':>7s} {'ratio':>6s}")
    for part, size_name, factor, count, seconds, gmsh_seconds in summary:
        print(f"{part:12s} {size_name:>5s} {factor:2d} {count:8d} {seconds:9.2f} "
              f"{1e4 * seconds / count:6.2f} {gmsh_seconds:7.2f} {seconds / gmsh_seconds:6.1f}")


if __name__ == "__main__":
    main()
