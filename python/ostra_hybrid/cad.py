"""Tetrahedral meshing of CAD parts (STEP, IGES, BREP) with gmsh's OpenCASCADE
kernel: the model a hex-dominant remesh starts from.

Run as a script: python3 cad.py CAD SIZE MSH [NAMES]. Exit status 0 on
success, 2 when gmsh is missing or refuses the file (its message on stderr).
"""

import sys

# Smaller elements where the CAD's features ask for them, down to a tenth.
_MIN_SIZE_RATIO = 0.1


def _cad_name(gmsh, dimension, tag):
    """The CAD's own name of an entity (STEP product and face names), or ""."""
    # gmsh prefixes imported names with their path in the assembly.
    return gmsh.model.getEntityName(dimension, tag).split("/")[-1]


def _entity_label(gmsh, dimension, tag):
    """The CAD's name of an entity when it has one, else "<kind> <tag>" from
    its OpenCASCADE tag."""
    kind = ("point", "curve", "surface", "volume")[dimension]
    return _cad_name(gmsh, dimension, tag) or f"{kind} {tag}"


def _label_entities(gmsh):
    """Physical groups from the CAD's names when it has no groups of its own:
    entities sharing a name form one group, so that boundary conditions set on
    named faces or solids in the CAD tool reach the solver."""
    if gmsh.model.getPhysicalGroups():
        return
    for dimension in (2, 3):
        named = {}
        for _, tag in gmsh.model.getEntities(dimension):
            name = _cad_name(gmsh, dimension, tag)
            if name:
                named.setdefault(name, []).append(tag)
        for name, tags in sorted(named.items()):
            group = gmsh.model.addPhysicalGroup(dimension, tags)
            gmsh.model.setPhysicalName(dimension, group, name)


def _write_entity_names(gmsh, names_path):
    """One line per entity, "dimension<TAB>tag<TAB>label": what the model's
    components are named after."""
    with open(names_path, "w", encoding="utf-8") as names:
        for dimension, tag in gmsh.model.getEntities():
            label = " ".join(_entity_label(gmsh, dimension, tag).split())
            names.write(f"{dimension}\t{tag}\t{label}\n")


def mesh_cad_file(cad_path, size, msh_path, names_path=None):
    """Meshes every solid of the CAD file with tetrahedra of edge length about
    `size` (in millimetres for STEP and IGES, in the file's units for BREP;
    0 leaves the size to gmsh) and writes MSH 4.1 with every entity, the
    solids made conforming where they touch; with `names_path`, the label of
    every entity there (_write_entity_names). Raises RuntimeError with gmsh's
    message when the file cannot be read or meshed."""
    import gmsh

    gmsh.initialize(["ostra-hybrid-cad"], readConfigFiles=False)
    try:
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.option.setNumber("General.Verbosity", 2)
        # STEP and IGES coordinates come in millimetres, OpenCASCADE's unit,
        # whatever unit the file was drawn in: the size is in millimetres too.
        gmsh.option.setString("Geometry.OCCTargetUnit", "MM")
        gmsh.logger.start()
        gmsh.model.add("part")
        try:
            gmsh.model.occ.importShapes(cad_path)
            gmsh.model.occ.synchronize()
            volumes = gmsh.model.getEntities(3)
            if not volumes:
                raise RuntimeError("the file holds no solid")
            if len(volumes) > 1:
                # Solids that share faces must share their mesh there.
                gmsh.model.occ.fragment(volumes[:1], volumes[1:])
                gmsh.model.occ.synchronize()
            _label_entities(gmsh)
            if size > 0:
                gmsh.option.setNumber("Mesh.MeshSizeMax", size)
                gmsh.option.setNumber("Mesh.MeshSizeMin", size * _MIN_SIZE_RATIO)
            # Curvature-based refinement stays off: the remesh resamples every
            # surface at the target size anyway. Measured with 12 elements per
            # turn: on a filleted 40 x 20 x 10 mm plate with a hole at 2.5 mm
            # the hexahedra's share of the volume fell from 84.3% to 80.8%; at
            # 1.5 mm, and on a holed block, the remesh came out the same.
            gmsh.option.setNumber("Mesh.MeshSizeFromCurvature", 0)
            gmsh.option.setNumber("Mesh.MeshSizeExtendFromBoundary", 1)
            gmsh.option.setNumber("Mesh.Algorithm3D", 1)
            gmsh.model.mesh.generate(3)
            if not gmsh.model.mesh.getElements(3)[0]:
                raise RuntimeError("gmsh made no tetrahedra")
            gmsh.option.setNumber("Mesh.MshFileVersion", 4.1)
            gmsh.option.setNumber("Mesh.Binary", 0)
            gmsh.option.setNumber("Mesh.SaveAll", 1)
            gmsh.write(msh_path)
            if names_path:
                _write_entity_names(gmsh, names_path)
        except Exception as error:
            messages = [m for m in gmsh.logger.get() if m.startswith("Error")]
            detail = "; ".join(messages) if messages else str(error)
            raise RuntimeError(detail) from error
    finally:
        gmsh.finalize()


def main(argv):
    if len(argv) not in (4, 5):
        print("usage: cad.py CAD SIZE MSH [NAMES]", file=sys.stderr)
        return 2
    try:
        import gmsh  # noqa: F401
    except ImportError:
        print("gmsh's Python module is missing: install the Debian package "
              "python3-gmsh (apt-get install python3-gmsh)", file=sys.stderr)
        return 2
    try:
        size = float(argv[2])
        if not size >= 0 or size == float("inf"):
            raise ValueError(argv[2])
    except ValueError:
        print(f"the size '{argv[2]}' is not a number", file=sys.stderr)
        return 2
    try:
        mesh_cad_file(argv[1], size, argv[3], argv[4] if len(argv) == 5 else None)
    except RuntimeError as error:
        print(f"{argv[1]}: gmsh cannot mesh the file: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
