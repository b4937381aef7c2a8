#pragma once

// Marks a class or function as part of a shared library's public interface.
// Libraries are built with hidden visibility; what a caller links against
// must carry this mark.
#define OPENOSTRA_API __attribute__((visibility("default")))
