"""Ostra-Hybrid mesh-quality report"""
import os
from typing import Any, Dict, Union

from ostra_py_model import BRep

def mesh_quality(model: BRep) -> Dict[str, Any]: ...
def draw_quality_png(model: BRep, path: Union[str, os.PathLike]) -> None: ...
