"""Ostra-Hybrid from Python: read a model, remesh it into a hex-dominant
mesh, look at its cells as numpy arrays, write it in the library's formats or
through meshio in others.

    import ostra_hybrid
    model = ostra_hybrid.load("part.msh")
    ostra_hybrid.remesh(model, 0.1)
    model.save("part.vtu")

Errors: ValueError for a value refused (RemeshInputError for a model or size
the remesh refuses), OSError for a file, TypeError for an argument of the
wrong type, RuntimeError for a remesh whose result fails its check
(RemeshOutputError). The library's progress goes to the logger
"ostra_hybrid", silent until the program configures logging.
"""
import logging
import numbers

# The platform's modules first: the others' signatures name the types they
# register (ostra_py_model.BRep rather than ostra::BRep).
import ostra_py_model  # isort: skip
from ostra_py_remeshing import ConstantMetric3D  # isort: skip
import ostra_hybrid_py_analysis
import ostra_hybrid_py_brep
from ostra_hybrid_py_brep import RemeshInputError, RemeshOutputError
from ostra_py_model import BRep, ComponentMesh

from .cad_loading import load_cad
from .cell_types import CellType, cells, element_cell_types
from .meshio_conversion import from_meshio, to_meshio

__all__ = ["BRep", "CellType", "ComponentMesh", "ConstantMetric3D", "RemeshInputError",
           "RemeshOutputError", "cells", "element_cell_types", "from_meshio", "load",
           "load_cad", "quality", "remesh", "to_meshio"]

logging.getLogger("ostra_hybrid").addHandler(logging.NullHandler())
# The library's finest lines come at level 5, below DEBUG.
logging.addLevelName(5, "TRACE")
ostra_py_model.OpenOstraModelLibrary.initialize()
ostra_hybrid_py_brep.OstraHybridBRepLibrary.initialize()


def load(path):
    """The model of a .msh (gmsh MSH 4.1) or .vx_brep file (a str or
    os.PathLike)."""
    return BRep.load(path)


def remesh(model, size, *, snapshots=None, following_attribute=None, specified=False):
    """Remeshes `model` in place into a conforming hex-dominant mesh of
    target edge length `size`, with the best settings (or, `specified`,
    exactly as the library's function without options). The debug snapshots
    go to the folder `snapshots` when given; nothing is written otherwise.
    With `following_attribute`, the name of a double vertex attribute of the
    blocks, the hexahedra also follow its gradient.
    Ctrl-C stops it between phases (and between the sampling's steps) with
    KeyboardInterrupt; then, and on any error, the model is as it was."""
    if isinstance(size, bool) or not isinstance(size, numbers.Real):
        raise TypeError(f"size must be a number, not {type(size).__name__}")
    ostra_hybrid_py_brep.remesh(model, ConstantMetric3D(float(size)), snapshots=snapshots,
                                following_attribute=following_attribute,
                                specified=specified)


def quality(model):
    """The mesh-quality report of the model's blocks as a dictionary (the
    keys of the tool's JSON report)."""
    return ostra_hybrid_py_analysis.mesh_quality(model)
