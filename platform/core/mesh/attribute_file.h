#pragma once

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/export.h"

namespace ostra {

// The attributes of one AttributeManager inside a native file: their number
// (u32), then per attribute, by name order: name (string), value type tag
// (string), default value, values (array, one per element).
//
// Only VariableAttribute values of these types are written: bool, int,
// unsigned int (index_t), float, double, Point<2>, Point<3>, Vector<2>,
// Vector<3> and Frame<3>. Attributes of any other kind or value type are
// skipped, silently.
OPENOSTRA_API void write_attributes(BinaryFileWriter& writer,
                                    const AttributeManager& attributes);

// Reads what write_attributes wrote into a manager that already has the
// elements (as many as when written): each attribute is found or created
// with the stored default value, then takes the stored values. Throws
// OpenOstraException on an unknown type tag, a value count that differs from
// the manager's element count, a name taken by an attribute of another type,
// a real value (coordinate, vector, frame, float or double) that is not
// finite, with its byte offset, or a truncated file.
OPENOSTRA_API void read_attributes(BinaryFileReader& reader,
                                   AttributeManager& attributes);

}  // namespace ostra
