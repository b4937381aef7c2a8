"""A CAD part (STEP, IGES, BREP) as a model, meshed with tetrahedra by gmsh."""
import os
import tempfile

import ostra_py_model


def load_cad(path, size):
    """The model of the CAD file at `path` (a str or os.PathLike), its
    blocks meshed by gmsh with tetrahedra of edge length about `size`.
    FileNotFoundError when the file is missing; ModuleNotFoundError naming
    Debian's python3-gmsh when gmsh's Python module is not installed."""
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(2, "No such file or directory", path)
    try:
        from . import cad
        with tempfile.TemporaryDirectory(prefix="ostra-hybrid-cad-") as folder:
            meshed = os.path.join(folder, "part.msh")
            cad.mesh_cad_file(path, size, meshed)
            return ostra_py_model.BRep.load(meshed)
    except ModuleNotFoundError as error:
        if error.name != "gmsh":
            raise
        raise ModuleNotFoundError(
            "meshing a CAD file needs gmsh's Python module: install Debian's "
            "python3-gmsh (and use /usr/bin/python3)", name="gmsh") from error
