// The document source alone, without a terminal: what it yields when the
// input stops being readable at each stage of a document, and the failure
// that then ends the run.
#include "viewer/shell/document_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "formats/byte_stream.h"
#include "tests/support/viewer_documents.h"
#include "viewer/shell/input_selection.h"

namespace wp::quorvel {
namespace {

// Bytes in memory whose reads fail (EIO) once they reach `limit`, as a
// disk with a bad sector or a share that went away would.
class FailingReader : public ByteReader {
 public:
  FailingReader(ByteSpan bytes, std::uint64_t limit) : bytes_(bytes), limit_(limit) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    const std::uint64_t end = std::min<std::uint64_t>(position_ + buffer.size(), bytes_.size());
    if (end > limit_ && position_ < bytes_.size()) {
      error_ = EIO;
      return -1;
    }
    const std::size_t count = position_ < end ? end - position_ : 0;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }
  int last_error() const override { return error_; }

 private:
  ByteSpan bytes_;
  std::uint64_t limit_;
  std::uint64_t position_ = 0;
  int error_ = 0;
};

class NoMessages : public MessageSink {
 public:
  void Message(std::string_view, bool) override {}
};

enum class Stage { kOpen, kSummary, kText, kNone };

// Where in the document the reads begin to fail.
enum class Limit { kHeader, kSummary, kText, kNever };

TEST(DocumentSource, ReadFailuresEndTheRunNamingTheDocumentOrTheStream) {
  const Bytes bytes = wptest::NumberedLinesDocument(60, "Letter to the bank");
  MemoryReader whole(bytes);
  const PreparedDocument layout = PrepareDocument(whole, bytes.size());
  ASSERT_EQ(layout.status, DocumentStatus::kReady);
  ASSERT_TRUE(layout.summary6.has_value());
  const std::string kPiped(kPipedName);
  const std::string kEio = std::string(": ") + std::strerror(EIO);

  struct Case {
    const char* what;
    Limit limit;
    bool piped;
    Stage failed;         // where the failure comes
    std::string message;  // its line
  };
  const Case cases[] = {
      {"header of a file", Limit::kHeader, false, Stage::kOpen, "letter.wpd" + kEio},
      // The header is read from the stream, which the line names as a whole.
      {"header of a piped document", Limit::kHeader, true, Stage::kOpen, kPiped + kEio},
      {"summary", Limit::kSummary, false, Stage::kSummary, "letter.wpd" + kEio},
      {"text", Limit::kText, false, Stage::kText, "letter.wpd" + kEio},
      {"nothing", Limit::kNever, false, Stage::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    if (c.limit == Limit::kHeader) limit = 0;
    if (c.limit == Limit::kSummary) limit = layout.summary6->offset;
    if (c.limit == Limit::kText) limit = layout.text_start;
    FailingReader reader(bytes, limit);
    // A piped document is named by its number in the stream.
    DocumentSource source(c.piped ? kPiped + " #2" : "letter.wpd", reader, 0, bytes.size(), {},
                          c.piped);
    NoMessages messages;
    Renderer renderer(messages);
    const RenderSettings settings = MakeRenderSettings(25, 80, true, 75);
    renderer.Configure(settings);
    ScreenPage page(settings.screen_rows, settings.page_width);

    Stage stage = Stage::kNone;
    Failure failure;
    int pages = 0;
    RenderStatus last = RenderStatus::kPage;
    const Result<DocumentSource::Opening> opened = source.Open();
    if (!opened.ok()) {
      stage = Stage::kOpen;
      failure = opened.failure();
    } else {
      ASSERT_EQ(*opened, DocumentSource::Opening::kReady);
      const Result<bool> summary =
          source.SummaryPage({settings.line_width, settings.text_rows}, renderer, page);
      if (!summary.ok()) {
        stage = Stage::kSummary;
        failure = summary.failure();
      } else {
        EXPECT_TRUE(*summary);
        Status started = source.StartText(renderer);
        while (started.ok() && last == RenderStatus::kPage && pages < 100) {
          const Result<RenderStatus> next = source.NextPage(renderer, page, true);
          if (!next.ok()) {
            started = next.failure();
            break;
          }
          last = *next;
          ++pages;
        }
        if (!started.ok()) {
          stage = Stage::kText;
          failure = started.failure();
        }
      }
    }
    EXPECT_EQ(stage, c.failed);
    if (c.failed == Stage::kNone) {
      // 60 lines on pages of 23 rows, read to the end.
      EXPECT_EQ(pages, 3);
      EXPECT_EQ(last, RenderStatus::kDocumentEnded);
      continue;
    }
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.error_number, EIO);
    EXPECT_EQ(failure.exit_status, EIO);
  }
}

}  // namespace
}  // namespace wp::quorvel
