// Checks over rendered documents shared by the renderer's tests.
#pragma once

#include <string>

#include "tests/support/render_harness.h"

namespace wptest {

// `marker` stands exactly once in the document, as the first row of a page
// that follows a full page of `text_rows` rows: a marker that met a full
// page was written at the top of the next page, and only there. `name`
// labels the failures.
void ExpectOnceAtTopOfNextPage(const RenderedDocument& doc, const std::string& marker,
                               int text_rows, const std::string& name);

}  // namespace wptest
