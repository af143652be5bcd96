// The batch's book of rows shared by its ports, and the log it keeps and resumes from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/datafile/batch_ledger.h"
#include "platform/append_file.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

// A claimed row is neither waiting nor done: the book holds it until Done or Return settles it.
// Finished needs both no waiting row and no held one, which is why it is still false after the
// last claim.
TEST(RowBook, HandsOutTheLowestRowAndTakesAFailedOneBackFirst) {
  RowBook book({1, 2, 3});
  EXPECT_EQ(book.Claim(), 1);
  EXPECT_EQ(book.Claim(), 2);
  book.Return(1);
  // Rows 1 and 3 wait; row 2 is still held and is not counted.
  EXPECT_EQ(book.Waiting(), 2u);
  EXPECT_EQ(book.Claim(), 1);  // before 3: a failed row goes to the next pager
  book.Done(2);
  book.Done(1);
  EXPECT_FALSE(book.Finished());
  EXPECT_EQ(book.Claim(), 3);
  EXPECT_EQ(book.Claim(), std::nullopt);
  EXPECT_FALSE(book.Finished());  // 3 is held, and may come back
  book.Done(3);
  EXPECT_TRUE(book.Finished());
  EXPECT_EQ(book.DoneCount(), 3u);
  // A row not held changes nothing.
  book.Done(3);
  book.Return(2);
  EXPECT_EQ(book.DoneCount(), 3u);
  EXPECT_EQ(book.Waiting(), 0u);
}

TEST(RowBook, WaitsForARowThatMayComeBackAndEndsWhenNoneCan) {
  RowBook book({7});
  ASSERT_EQ(book.Claim(), 7);
  // The threads write this and the test reads it after join, so it needs no lock.
  std::optional<int> got;
  std::thread other([&] { got = book.ClaimWait([] { return false; }); });
  // Gives the other thread time to be blocked in ClaimWait. If it starts later than that, it finds
  // row 7 already back and the result is the same, so a slow machine cannot fail the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  book.Return(7);  // the other port's pager failed
  other.join();
  EXPECT_EQ(got, 7);

  // Row 7 is held again, by the claim of the thread that has ended. Done comes from the main
  // thread, so a hold belongs to the book and not to the thread that claimed.
  std::thread last([&] { got = book.ClaimWait([] { return false; }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  book.Done(7);
  last.join();
  // The variable still had 7 from the first wait, so an empty value shows that the second wait
  // returned and found no row.
  EXPECT_EQ(got, std::nullopt);

  RowBook held({1});
  ASSERT_EQ(held.Claim(), 1);
  // Nobody will settle row 1 here, so without the stop this call would not return.
  EXPECT_EQ(held.ClaimWait([] { return true; }), std::nullopt);  // a stop ends the wait
}

TEST(RowBook, NoRowTwiceAndNoneLeftOutAcrossPorts) {
  std::vector<int> rows;
  for (int i = 1; i <= 2000; ++i) rows.push_back(i);
  RowBook book(rows);
  // Sized before the threads start and never resized, and each port appends to its own list, so
  // the lists need no lock.
  std::vector<std::vector<int>> doneBy(8);
  std::vector<std::thread> ports;
  for (size_t p = 0; p < doneBy.size(); ++p)
    ports.emplace_back([&, p] {
      // Counts this port's claims, failed ones included. After giving a row back at claim 5 the
      // port settles claims 6 to 9, so even a row that returns to the same port gets done and the
      // loop comes to an end.
      int n = 0;
      // An empty result means that no row waits and none is held. A port that left earlier could
      // miss a row another port was about to return.
      while (std::optional<int> row = book.ClaimWait([] { return false; })) {
        // Every fifth pager of a port fails: its row must still be done once, elsewhere.
        if (++n % 5 == 0) {
          book.Return(*row);
          continue;
        }
        doneBy[p].push_back(*row);
        book.Done(*row);
      }
    });
  for (std::thread& t : ports) t.join();
  std::map<int, int> times;
  for (const auto& list : doneBy)
    for (int row : list) ++times[row];
  // Equal sizes show that no row was left out; the counts of 1 below show that none was done
  // twice.
  ASSERT_EQ(times.size(), rows.size());
  for (const auto& [row, n] : times) EXPECT_EQ(n, 1) << "row " << row;
  EXPECT_TRUE(book.Finished());
}

TEST(BatchLog, LinesAreWholeCsvRecordsInTheIssuesColumns) {
  EXPECT_EQ(BatchLogHeader(), "time,port,row,old addresses,new values,result,seconds,backup\r\n");
  BatchLogEntry e;
  // The text has whole seconds, so the last 123 ms are dropped.
  e.unixMs = 1700000000123;  // 2023-11-14 22:13:20 UTC
  e.port = "/dev/ttyUSB0";
  e.row = 12;
  e.oldAddresses = JoinSettings({{"ADDRESS1", "1000000"}, {"ADDRESS2", "0"}});
  // The comma and the quotes in this value force the whole field into quotes, with each inner
  // quote doubled. The old addresses contain neither and stay bare.
  e.newValues = JoinSettings({{"ADDRESS1", "1000011"}, {"NAME", "Ward 3, \"B\""}});
  e.result = "FAILED !! Cannot write code data";
  // Written with one decimal, rounded: 41.26 becomes 41.3.
  e.seconds = 41.26;
  e.backup = "/b/KP-100.read.x.bin";
  EXPECT_EQ(BatchLogLine(e),
            "2023-11-14T22:13:20Z,/dev/ttyUSB0,12,ADDRESS1=1000000; ADDRESS2=0,"
            "\"ADDRESS1=1000011; NAME=Ward 3, \"\"B\"\"\",FAILED !! Cannot write code data,41.3,/b/KP-100.read.x.bin\r\n");
  EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00Z");
  // A leap day in a century year: 2000 divides by 400, so it has a 29 February.
  EXPECT_EQ(UtcTimeText(951782400000), "2000-02-29T00:00:00Z");
}

TEST(BatchLog, ResumesFromTheRowsLoggedDone) {
  auto line = [](int row, std::string result) {
    BatchLogEntry e;
    e.port = "p";
    e.row = row;
    // Carries the row number, so that an entry read back can be matched to the line it came from.
    e.newValues = "A=" + std::to_string(row);
    e.result = std::move(result);
    return BatchLogLine(e);
  };
  // Row 2 fails first and is done later, so it counts as done; row 3 was only interrupted and does
  // not.
  const std::string log = BatchLogHeader() + line(1, "done") + line(2, "FAILED !! Data Verify error") +
                          line(3, "interrupted") + line(2, "done") + line(4, "done");
  const BatchLogState s = ReadBatchLog(log);
  EXPECT_FALSE(s.empty);
  EXPECT_EQ(s.problem, "");
  EXPECT_FALSE(s.endsInsideLine);
  std::vector<int> done;
  for (const BatchLogEntry& e : s.done) done.push_back(e.row);
  EXPECT_EQ(done, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(s.done[1].newValues, "A=2");

  EXPECT_TRUE(ReadBatchLog("").empty);
  EXPECT_EQ(ReadBatchLog(BatchLogHeader()).done.size(), 0u);

  // A last line without its end (the system stopped while it was written) is no entry.
  const std::string cut = BatchLogHeader() + line(1, "done") + line(5, "done").substr(0, 20);
  // Row 5's line says done, but its first 20 characters hold no line end, so only row 1 counts.
  const BatchLogState c = ReadBatchLog(cut);
  EXPECT_TRUE(c.endsInsideLine);
  EXPECT_EQ(c.done.size(), 1u);
}

TEST(BatchLog, AnotherFileIsNotTakenForALog) {
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  // Line numbers start at 1 with the header. The two cases with a bad row number have all eight
  // fields, so the row number alone makes them fail; the lowest valid row is 1.
  const Case cases[] = {
      {"a plan", "ADDRESS1,NAME\r\n1000000,a\r\n", "line 1: not the header of a batch log"},
      {"a short line", BatchLogHeader() + "x,y\r\n", "line 2: not a line of a batch log"},
      {"a row that is no number", BatchLogHeader() + "t,p,two,,,done,1.0,\r\n", "line 2: not a line of a batch log"},
      {"row 0", BatchLogHeader() + "t,p,0,,,done,1.0,\r\n", "line 2: not a line of a batch log"},
      {"broken quoting", BatchLogHeader() + "t,\"p,1\r\n", "line 2: a quoted field is not closed"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBatchLog(c.text).problem, c.problem) << c.name;
}

class AppendFileTest : public ::testing::Test {
 protected:
  test::TempDir tmp{"korv_append"};
  // Path(".") names the temporary directory itself, which the refusal test uses as its directory
  // case.
  std::string Path(const char* name) { return (tmp.path / name).string(); }
};

TEST_F(AppendFileTest, GrowsByWholeLinesInAPrivateFile) {
  std::string why;
  const std::string path = Path("log.csv");
  {
    // The inner block closes the file, so the second Open below starts from what is on disk and
    // must keep it.
    auto log = AppendFile::Open(path, &why);
    ASSERT_TRUE(log) << why;
    EXPECT_EQ(log->Content(&why), "");
    ASSERT_TRUE(log->Append("one\r\n", &why)) << why;
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask strips the file type bits; what remains is read and write for the owner and nothing
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = AppendFile::Open(path, &why);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->Append("two\r\n", &why));
  EXPECT_EQ(again->Content(&why), "one\r\ntwo\r\n");
}

TEST_F(AppendFileTest, ThreadsNeverMixTheirLines) {
  std::string why;
  auto log = AppendFile::Open(Path("log.csv"), &why);
  ASSERT_TRUE(log);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // 300 letters and the line end make 302 bytes. Each thread has its own letter, so a torn
      // line would show a foreign one.
      const std::string line = std::string(300, static_cast<char>('a' + t)) + "\r\n";
      // The result is not checked here; a lost append shows in the total size below.
      for (int i = 0; i < 50; ++i) log->Append(line, nullptr);
    });
  for (std::thread& t : threads) t.join();
  const std::string text = *log->Content(&why);
  // 8 threads with 50 lines each give 120800 bytes. The steps of 302 below rely on this size.
  ASSERT_EQ(text.size(), 8u * 50u * 302u);
  // The first letter of a line tells what the rest must be, so the order of the threads' lines is
  // left open.
  for (size_t at = 0; at < text.size(); at += 302)
    EXPECT_EQ(text.substr(at, 302), std::string(300, text[at]) + "\r\n") << at;
}

TEST_F(AppendFileTest, OneHolderAtATime) {
  std::string why;
  const std::string path = Path("log.csv");
  auto first = AppendFile::Open(path, &why);
  // Opening takes no lock, so both handles exist before either asks for one.
  auto second = AppendFile::Open(path, &why);
  ASSERT_TRUE(first && second) << why;
  EXPECT_TRUE(first->Lock(&why)) << why;
  why.clear();
  // Both handles are in one process, so the lock has to belong to the open file. A lock owned by
  // the process, such as a plain fcntl record lock, would be granted to the second handle too.
  EXPECT_FALSE(second->Lock(&why));
  EXPECT_EQ(why, path + ": in use by another program");
  first.reset();  // closed: let go
  EXPECT_TRUE(second->Lock(&why)) << why;
}

TEST_F(AppendFileTest, RefusesALinkAFifoAndADirectory) {
  std::string why;
  const std::string target = Path("target.csv");
  // The link's target exists and can be opened, so the refusal below is about the link and not
  // about a dangling name.
  auto made = AppendFile::Open(target, &why);
  ASSERT_TRUE(made);
  ASSERT_EQ(symlink(target.c_str(), Path("link.csv").c_str()), 0);
  // No process has the other end of the FIFO open, so Open must also come back without waiting for
  // one.
  ASSERT_EQ(mkfifo(Path("fifo.csv").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string why;
  };
  const Case cases[] = {
      {"link.csv", ": a symbolic link (not followed)"},
      {"fifo.csv", ": not a regular file"},
      {".", std::string(": ") + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    why.clear();
    EXPECT_EQ(AppendFile::Open(Path(c.name), &why), nullptr) << c.name;
    EXPECT_EQ(why, Path(c.name) + c.why) << c.name;
  }
}

}  // namespace
}  // namespace korv
