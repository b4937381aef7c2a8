"""Ostra-Hybrid Python binding for brep"""
import os
from typing import Optional, Union

from ostra_py_model import BRep
from ostra_py_remeshing import Metric3D

class OstraHybridBRepLibrary:
    @staticmethod
    def initialize() -> None: ...

class RemeshInputError(ValueError, RuntimeError): ...
class RemeshOutputError(RuntimeError): ...

def hex_dominant_remesh(__model: BRep, __metric: Metric3D) -> None: ...
def hex_dominant_remesh_specified(__model: BRep, __metric: Metric3D) -> None: ...
def remesh(model: BRep, metric: Metric3D, *,
           snapshots: Optional[Union[str, os.PathLike]] = None,
           following_attribute: Optional[str] = None,
           specified: bool = False) -> None: ...
