#include "tests/support/render_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wptest {

void ExpectOnceAtTopOfNextPage(const RenderedDocument& doc, const std::string& marker,
                               int text_rows, const std::string& name) {
  const auto rows = doc.AllRows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), marker), 1) << name;
  bool found = false;
  for (std::size_t p = 1; p < doc.pages.size(); ++p) {
    if (!doc.pages[p].rows.empty() && doc.pages[p].rows.front() == marker) {
      found = true;
      EXPECT_EQ(doc.pages[p - 1].rows.size(), static_cast<std::size_t>(text_rows)) << name;
    }
  }
  EXPECT_TRUE(found) << name << ": not at the top of a page after a full one";
}

}  // namespace wptest
