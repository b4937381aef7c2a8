"""Cell types under VTK's numbers, and a component's cells grouped by type."""
import enum

import numpy as np


class CellType(enum.IntEnum):
    """VTK's cell type numbers (also those of the .vtu files the library
    writes and, by name, of meshio)."""

    VERTEX = 1
    LINE = 3
    TRIANGLE = 5
    POLYGON = 7
    QUAD = 9
    TETRA = 10
    HEXAHEDRON = 12
    WEDGE = 13
    PYRAMID = 14

    @property
    def meshio_name(self):
        """The name meshio gives the type ("tetra", "hexahedron", ...)."""
        return self.name.lower()

    @classmethod
    def from_library_code(cls, code):
        """The type of a block element whose ComponentMesh.element_types code
        (the library's own: 0 tetrahedron, 1 pyramid, 2 prism, 3 hexahedron)
        is `code`."""
        return _POLYHEDRA[int(code)]

    def library_code(self):
        """The ComponentMesh.element_types code of a polyhedron type;
        ValueError for the others."""
        try:
            return _POLYHEDRA.index(self)
        except ValueError:
            raise ValueError(f"{self.name} is not a polyhedron type") from None


_POLYHEDRA = (CellType.TETRA, CellType.PYRAMID, CellType.WEDGE, CellType.HEXAHEDRON)

# VTK lists a wedge's vertices so that its first triangle faces away from the
# second; the library's prism has them the other way. Position in VTK's order
# -> the library's local vertex (the permutation is its own inverse).
_VTK_ORDER = {CellType.WEDGE: np.array([0, 2, 1, 3, 5, 4])}


def _polygon_type(size):
    return {3: CellType.TRIANGLE, 4: CellType.QUAD}.get(size, CellType.POLYGON)


def element_cell_types(mesh):
    """The VTK cell type of each element of a ComponentMesh, as an (m,)
    uint8 array: polyhedra by their type, polygons by their size, edges as
    lines; a corner's vertices are VERTEX cells."""
    if mesh.mesh_type.startswith("PointSet"):
        return np.full(mesh.nb_vertices, CellType.VERTEX, np.uint8)
    if mesh.mesh_type.startswith("EdgedCurve"):
        return np.full(mesh.nb_elements, CellType.LINE, np.uint8)
    if mesh.mesh_type.endswith("Solid3D"):
        return np.array(_POLYHEDRA, np.uint8)[mesh.element_types]
    sizes = np.diff(mesh.element_offsets)
    return np.array([_polygon_type(size) for size in sizes], np.uint8).reshape(-1)


def cells(mesh):
    """The elements of a ComponentMesh grouped by VTK cell type: a dict
    {CellType: (n, k) uint32 array of vertices}, each element in VTK's vertex
    order (wedges differ from the library's prisms), the elements of one type
    in their order in the mesh; a corner's vertices are VERTEX cells.
    ValueError for a surface with polygons of more than one size above 4."""
    types = element_cell_types(mesh)
    if mesh.mesh_type.startswith("PointSet"):
        return {CellType.VERTEX: np.arange(mesh.nb_vertices, dtype=np.uint32)[:, None]}
    offsets = mesh.element_offsets
    vertices = mesh.element_vertices
    sizes = np.diff(offsets)
    result = {}
    for cell_type in map(CellType, dict.fromkeys(types.tolist())):
        chosen = np.flatnonzero(types == cell_type)
        size = np.unique(sizes[chosen])
        if len(size) != 1:
            raise ValueError("the polygons above 4 vertices differ in size: use "
                             "element_offsets and element_vertices")
        rows = offsets[chosen][:, None] + np.arange(size[0])
        order = _VTK_ORDER.get(cell_type)
        result[cell_type] = vertices[rows if order is None else rows[:, order]]
    return result


def library_elements(cell_type, vtk_cells):
    """The inverse of cells() for one type: (n, k) vertices in VTK's order
    -> the library's local order."""
    order = _VTK_ORDER.get(CellType(cell_type))
    return vtk_cells if order is None else vtk_cells[:, order]
