/*
 * Defines AttributeBase's destructor out of line, in this source file.
 */
#include "platform/core/basic/attribute.h"

namespace ostra {

AttributeBase::~AttributeBase() = default;

}  // namespace ostra
