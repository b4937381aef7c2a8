#pragma once

// Marks what the frame-field and remeshing libraries export; both are built
// with hidden visibility.
#define OSTRA_HYBRID_API __attribute__((visibility("default")))
