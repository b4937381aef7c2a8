"""OpenOstra remeshing: target edge-length metrics"""
from typing import Sequence

class Metric3D:
    def length(self, point: Sequence[float], direction: Sequence[float]) -> float: ...

class ConstantMetric3D(Metric3D):
    def __init__(self, length: float) -> None: ...
