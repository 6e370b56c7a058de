// Times the viewer's text pages on one document without a terminal, in
// processor time (user + system) of this process:
//   walk_pages FILE back [COLUMNS ROWS]
//       End, then every page from the last back to the first; the bytes
//       of the page index;
//   walk_pages FILE search WORD [COLUMNS ROWS]
//       from the first page, the search for WORD forward as / makes it:
//       pages read without being laid out;
//   walk_pages FILE pages WORD [COLUMNS ROWS]
//       the same search made on laid-out pages, row by row.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/wp_unicode.h"
#include "runtime/file.h"
#include "runtime/file_stream.h"
#include "viewer/shell/search.h"
#include "viewer/shell/text_pages.h"

namespace {

using wp::MessageSink;
using wp::quorvel::DocumentSource;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Quiet : public MessageSink {
 public:
  void Message(std::string_view, bool) override {}
};

int Usage() {
  std::fprintf(stderr, "usage: walk_pages FILE back|search WORD|pages WORD [COLUMNS ROWS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wp;
  using namespace wp::quorvel;
  if (argc < 3) return Usage();
  const std::string name = argv[1];
  const std::string_view mode = argv[2];
  int next = 3;
  std::string word;
  if (mode == "search" || mode == "pages") {
    if (argc < 4) return Usage();
    word = argv[next++];
  } else if (mode != "back") {
    return Usage();
  }
  ScreenGeometry geometry{25, 80};
  if (argc >= next + 2) {
    geometry.columns = std::atoi(argv[next]);
    geometry.rows = std::atoi(argv[next + 1]);
  }
  OpenedDocumentFile opened = OpenDocumentFile(name);
  if (opened.status != OpenedDocumentFile::Status::kOpened) {
    std::fprintf(stderr, "walk_pages: cannot open %s\n", name.c_str());
    return 1;
  }
  const std::int64_t size = opened.file.Size();
  PositionedReader reader(opened.file.fd());
  quorvel::DocumentSource source(name, reader, 0, static_cast<std::uint64_t>(size), {}, false);
  const Result<quorvel::DocumentSource::Opening> opening = source.Open();
  if (!opening.ok() || *opening != quorvel::DocumentSource::Opening::kReady) {
    std::fprintf(stderr, "walk_pages: %s is not a document to show\n", name.c_str());
    return 1;
  }
  Quiet quiet;
  Renderer renderer(quiet);
  TextPages pages(renderer);
  const RenderSettings settings = ScreenRenderSettings(geometry, Settings{}, 7);
  renderer.Configure(settings);
  pages.Fit(settings.screen_rows, settings.page_width, settings.text_attribute, 4);
  if (!source.StartText(renderer).ok()) return 1;
  pages.Begin(source);

  if (mode == "back") {
    double begin = CpuSeconds();
    const std::int64_t last = pages.Last();
    const double end_taken = CpuSeconds() - begin;
    begin = CpuSeconds();
    for (std::int64_t t = last; t >= 0; --t) {
      if (pages.At(t) == nullptr) {
        std::fprintf(stderr, "walk_pages: page %lld missing\n", static_cast<long long>(t));
        return 1;
      }
    }
    std::printf("%lld pages; End: %.3f s, then back to page 1: %.3f s of processor time\n",
                static_cast<long long>(last + 1), end_taken, CpuSeconds() - begin);
    std::printf("page index: %zu bytes\n", pages.index().MemoryUsed());
    return 0;
  }
  const std::u32string pattern = MakeSearchPattern(DecodeUtf8(word), true);
  PageSearcher searcher;
  const double begin = CpuSeconds();
  std::optional<std::int64_t> found;
  if (mode == "search") {
    found = pages.Find(
        [&](std::u32string_view row, const Graphemes& graphemes) {
          return searcher.Contains(row, graphemes, pattern);
        },
        0, true);
  } else {
    for (std::int64_t t = 0; !found; ++t) {
      const ScreenPage* page = pages.At(t);
      if (page == nullptr) break;
      for (int r = 1; r <= geometry.text_rows() && !found; ++r) {
        if (!searcher.Matches(ReadRow(*page, r), page->graphemes(), pattern).empty()) found = t;
      }
    }
  }
  const double taken = CpuSeconds() - begin;
  if (found) {
    std::printf("found on page %lld: %.3f s of processor time\n",
                static_cast<long long>(*found + 1), taken);
  } else {
    std::printf("not found: %.3f s of processor time\n", taken);
  }
  return pages.failed() ? 1 : 0;
}
