"""A model as a meshio mesh and back: the way to the formats meshio writes
(Exodus, MED, XDMF, ...) and from those it reads."""
import numpy as np

import ostra_py_model

from .cell_types import CellType, cells, library_elements

_NO_VERTEX = np.iinfo(np.uint32).max
_KINDS = ("corners", "lines", "surfaces", "blocks")
_RELATION_TYPES = ("Corner", "Line", "Surface", "Block")
_DIMENSION = {CellType.VERTEX: 0, CellType.LINE: 1, CellType.TRIANGLE: 2, CellType.QUAD: 2,
              CellType.POLYGON: 2, CellType.TETRA: 3, CellType.PYRAMID: 3, CellType.WEDGE: 3,
              CellType.HEXAHEDRON: 3}


def _meshio():
    try:
        import meshio
    except ModuleNotFoundError as error:
        raise ModuleNotFoundError(
            "meshio is missing: install Debian's python3-meshio (and python3-netcdf4 "
            "for Exodus files)", name="meshio") from error
    return meshio


def to_meshio(model):
    """The model as a meshio.Mesh: one point per unique vertex (then the
    vertices bound to none), one cell block per component and cell type
    (corners, lines, surfaces, then blocks, in model order), and the cell
    data "component": the component's position in that order."""
    meshio = _meshio()
    meshes = [mesh for kind in _KINDS for mesh in getattr(model, kind)()]
    points = np.zeros((model.nb_unique_vertices(), 3))
    extra = []
    point_of = []
    nb_points = len(points)
    for mesh in meshes:
        unique = mesh.unique_vertices.astype(np.int64)
        bound = unique != _NO_VERTEX
        points[unique[bound]] = mesh.points[bound]
        unbound = np.flatnonzero(~bound)
        unique[unbound] = nb_points + np.arange(len(unbound))
        nb_points += len(unbound)
        extra.append(mesh.points[unbound])
        point_of.append(unique)
    blocks = []
    components = []
    for position, (mesh, point) in enumerate(zip(meshes, point_of)):
        for cell_type, vertices in cells(mesh).items():
            blocks.append(meshio.CellBlock(cell_type.meshio_name, point[vertices]))
            components.append(np.full(len(vertices), position, np.int32))
    return meshio.Mesh(np.concatenate([points] + extra), blocks,
                       cell_data={"component": components})


def from_meshio(mesh, component_data="component"):
    """The model a meshio.Mesh describes: its cells grouped into components
    by dimension and by the cell data named `component_data`
    ("gmsh:geometrical" for a gmsh file read by meshio; without it, one
    component per dimension), every point a unique vertex shared by the components that use
    it. Relations follow from shared vertices: a surface whose vertices all
    belong to a block bounds it, a line whose edges are edges of a surface
    bounds it (a seam as well: a line embedded inside a surface reads as
    bounding it), a corner on a line bounds it, a corner or line on no component one dimension up lies inside
    the components that hold its vertices (a corner on no surface inside the
    blocks). For a remesh the blocks' boundaries
    must be there as surface cells. ValueError for cells of a type the model
    cannot hold."""
    groups = {}
    for index, block in enumerate(mesh.cells):
        try:
            cell_type = CellType[block.type.upper()]
        except KeyError:
            raise ValueError(f"cells of type '{block.type}' have no counterpart in a "
                             "model") from None
        tags = mesh.cell_data.get(component_data, [None] * len(mesh.cells))[index]
        tags = np.zeros(len(block.data), int) if tags is None else np.asarray(tags).ravel()
        for tag in dict.fromkeys(tags.tolist()):
            group = groups.setdefault((_DIMENSION[cell_type], tag), [])
            group.append((cell_type, np.asarray(block.data)[tags == tag]))
    points = np.asarray(mesh.points, float)
    if points.shape[1] == 2:
        points = np.column_stack([points, np.zeros(len(points))])
    components = [[], [], [], []]
    for (dimension, _), group in sorted(groups.items(), key=lambda item: item[0]):
        components[dimension].append(_component(dimension, group, points))
    relations = _relations(components)
    meshes = [[arrays for arrays, _ in kind] for kind in components]
    return ostra_py_model.BRep.from_arrays(*meshes, relations, len(points))


def _component(dimension, group, points):
    used = np.unique(np.concatenate([vertices.ravel() for _, vertices in group]))
    local = {point: vertex for vertex, point in enumerate(used.tolist())}
    arrays = ostra_py_model.ComponentMesh()
    arrays.points = points[used]
    arrays.unique_vertices = used.astype(np.uint32)
    elements = []
    types = []
    for cell_type, vertices in group:
        if dimension == 0:
            continue
        ordered = library_elements(cell_type, np.vectorize(local.get, otypes=[np.uint32])(
            vertices)) if len(vertices) else vertices
        elements.extend(ordered.tolist())
        if dimension == 3:
            types.extend([cell_type.library_code()] * len(vertices))
    sizes = [len(element) for element in elements]
    arrays.element_offsets = np.concatenate([[0], np.cumsum(sizes)]).astype(np.uint32)
    arrays.element_vertices = np.array([v for element in elements for v in element],
                                       np.uint32)
    if dimension == 3:
        arrays.element_types = np.array(types, np.uint8)
    info = {"vertices": set(used.tolist()), "elements": [
        [int(used[v]) for v in element] for element in elements]}
    return arrays, info


def _edges(polygon):
    return [tuple(sorted((polygon[i], polygon[(i + 1) % len(polygon)])))
            for i in range(len(polygon))]


def _relations(components):
    corners, lines, surfaces, blocks = components
    relations = []

    def embed(kind, index, vertices, owners, owner_type):
        found = [o for o, (_, owner) in enumerate(owners) if vertices <= owner["vertices"]]
        for owner in found:
            relations.append(("internal", kind, index, owner_type, owner))
        return bool(found)

    for s, (_, surface) in enumerate(surfaces):
        for b, (_, block) in enumerate(blocks):
            if surface["vertices"] <= block["vertices"]:
                relations.append(("boundary", "Surface", s, "Block", b))
    surface_edges = [{edge for polygon in surface["elements"] for edge in _edges(polygon)}
                     for _, surface in surfaces]
    for l, (_, line) in enumerate(lines):
        edges = [tuple(sorted(edge)) for edge in line["elements"]]
        on_surface = False
        for s, edges_of_surface in enumerate(surface_edges):
            if edges and all(edge in edges_of_surface for edge in edges):
                on_surface = True
                relations.append(("boundary", "Line", l, "Surface", s))
        if not on_surface:
            embed("Line", l, line["vertices"], blocks, "Block")
    for c, (_, corner) in enumerate(corners):
        (point,) = corner["vertices"]
        on_line = False
        for l, (_, line) in enumerate(lines):
            if any(point in element for element in line["elements"]):
                on_line = True
                relations.append(("boundary", "Corner", c, "Line", l))
        if not on_line:
            embed("Corner", c, corner["vertices"], surfaces, "Surface")
        if not any(corner["vertices"] <= surface["vertices"] for _, surface in surfaces):
            embed("Corner", c, corner["vertices"], blocks, "Block")
    return relations
