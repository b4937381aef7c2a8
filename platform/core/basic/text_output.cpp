/*
 * The buffer is flushed before the file is committed, so the rename moves the complete text.
 */
#include "platform/core/basic/text_output.h"

namespace ostra {

void TextOutput::commit() {
    flush();
    file_.commit();
}

void TextOutput::flush() {
    file_.stream().write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

}  // namespace ostra
