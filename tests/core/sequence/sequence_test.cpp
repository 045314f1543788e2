// Tests of the series: digit strings, the number boxes' steps, the job record, the job source and the marked URL.

#include "core/sequence/digits.h"
#include "core/sequence/download_job.h"
#include "core/sequence/seq_job_source.h"
#include "core/sequence/seq_url.h"
#include "core/sequence/spin_step.h"
#include "core/text/text_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_env.h"

// Designated initializers name only the fields a case sets; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pelldra {
namespace {

TEST(DigitsTest, StepsUpAndDown)
{
    // Up or down, the digits, the result with keepWidth, and without it. Beyond one 6-digit chunk leading zeros
    // stay even without keepWidth, but a carry into (or a borrow from) a head of at most six digits writes the head
    // without its leading zeros.
    const std::tuple<bool, std::string, std::string, std::string> cases[] = {
        {true, "0099", "0100", "100"},
        {true, "99", "100", "100"},
        {true, "0000", "0001", "1"},
        {true, "999999", "1000000", "1000000"},
        {true, "", "", ""},
        {true, "0999999", "1000000", "1000000"},
        {true, "0000000999999", "0000001000000", "0000001000000"},
        {true, "000001999999999999", "000002000000000000", "2000000000000"},
        {true, std::string(40, '9'), "1" + std::string(40, '0'), "1" + std::string(40, '0')},
        {false, "1000000", "0999999", "0999999"},
        {false, "10", "09", "9"},
        {false, "", "", ""},
        {false, "000002000000000000", "000001999999999999", "1999999999999"},
        {false, "1" + std::string(40, '0'), "0" + std::string(40, '9'), std::string(40, '9')}};
    for (const auto& [up, in, kept, free] : cases) {
        EXPECT_EQ((up ? IncDigits : DecDigits)(in, true), kept) << in;
        EXPECT_EQ((up ? IncDigits : DecDigits)(in, false), free) << in;
    }
}

TEST(DigitsTest, VeryLongNumbersStepInLinearTime)
{
    // 200 000 nines carry through every chunk; each step must not copy the whole string once per chunk.
    const std::string big(200000, '9');
    const auto t0 = std::chrono::steady_clock::now();
    const std::string up = IncDigits(big, false);
    const std::string down = DecDigits(up, false);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
    EXPECT_EQ(up, "1" + std::string(200000, '0'));
    EXPECT_EQ(down, big);
}

TEST(DigitsTest, CompareDigits)
{
    // Leading zeros do not count; the order's consistency on any input is a property of the digit_strings fuzz
    // target.
    const std::string zeros(39, '0'), nines(39, '9');
    const std::tuple<std::string, std::string, int> cases[] = {
        {"007", "7", 0}, {"", "000", 0}, {"0010", "9", 1}, {"0999", "1000", -1}, {"1" + zeros, nines, 1}};
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(CompareDigits(a, b), expected) << a << " vs " << b;
}

TEST(DigitsTest, ZerosAndStars)
{
    EXPECT_FALSE(IsAllZeros("a"));
    EXPECT_EQ(PadZeros("5", -4), "5");
    // The last star takes the number; width 0 fills nothing, and a longer number is never cut to the width.
    const std::tuple<std::string, std::string, int, std::string> cases[] = {{"a*b*c", "5", 3, "a*b005c"},
                                                                            {"abc", "5", 3, "abc"},
                                                                            {"*", "12", 0, "12"},
                                                                            {"x*", "1234", 2, "x1234"},
                                                                            {"*a", "", 2, "00a"}};
    for (const auto& [templ, digits, width, out] : cases)
        EXPECT_EQ(ReplaceStar(templ, digits, width), out) << templ;
}

TEST(SpinStepTest, Steps)
{
    // Up, the box's text, ten step, width, the text after (nullopt: the box is left alone), the box's bounds.
    const DigitBounds none;
    const DigitBounds b{"050", "10"};
    const std::tuple<bool, std::string, bool, int, std::optional<std::string>, DigitBounds> cases[] = {
        {true, "", false, 3, "000", none}, // an empty box shows zero filled
        {true, "0099", false, 4, "0100", none},
        {true, "0099", false, 0, "100", none},
        {true, "095", true, 3, "105", none}, // a ten step keeps the units digit
        {true, "7", true, 0, "8", none},     // a ten step on one digit is a one step
        {true, "", true, 2, "00", none},
        {true, "99999999995", true, 0, "100000000005", none},
        {true, "50", false, 0, std::nullopt, b},
        {true, "49", false, 0, "50", b},
        {false, "0", false, 0, "", none}, // zero empties the box
        {false, "00", true, 2, "", none},
        {false, "", false, 3, std::nullopt, none},
        {false, "0100", false, 4, "0099", none},
        {false, "105", true, 3, "095", none},
        {false, "105", true, 0, "95", none},
        {false, "05", true, 2, "04", none}, // zero tens: a one step
        // A zero that the borrow leaves beyond the width is dropped, but a lone zero is the value zero.
        {false, "1005", true, 2, "995", none},
        {false, "1005", true, 4, "0995", none},
        {false, "01", false, 0, "0", none},
        {false, "10", true, 0, "0", none},
        {false, "1000000", false, 0, "999999", none},
        {false, "1000000", false, 7, "0999999", none},
        {false, "010", false, 3, std::nullopt, b}, // at the lower bound: stays, is not emptied
        {false, "11", false, 0, "10", b}};
    for (const auto& [up, in, tens, width, out, bounds] : cases)
        EXPECT_EQ((up ? StepUpText : StepDownText)(in, tens, width, bounds), out) << in << (up ? " up" : " down");
}

TEST(SpinStepTest, HeldButtonTimeline)
{
    // When each step happens, counted from the press.
    const std::pair<long long, long long> cases[] = {{0, 0},     {1, 1000},   {2, 1100},   {11, 2000},
                                                     {12, 2010}, {111, 3000}, {112, 3001}, {1000, 3889}};
    long long at = 0;
    long long step = 0;
    for (const auto& [until, atMs] : cases) {
        while (step < until)
            at += RepeatDelayBeforeStep(++step);
        EXPECT_EQ(at, atMs) << "step " << until;
    }
    EXPECT_EQ(RepeatDelayBeforeStep(0), 0);
}

TEST(UpdateLinkBlock, EveryFieldInItsPlaceAndSpareLeftOut)
{
    EXPECT_EQ(DownloadJob().UpdateLinkBlock(),
              "\t//{{TOP\r\nUser: \r\nPass: \r\nAgen: \r\nRefe: \r\nTarg: \r\nMeth: \r\nArgu: \r\nDest: \r\nCook: \r\n"
              "Prox: \r\nByPa: 1\r\nCash: 1\r\nSeri: 0\r\nRelo: 0\r\nModi: -1\r\nLoad: 0\r\nName: \r\nHead: \r\n"
              "\tEND}}//\r\n");
    DownloadJob j;
    j.User = "u", j.Pass = "p w", j.Agen = "Agent/1.0", j.Refe = "http://r/", j.Targ = "http://h/a01.jpg";
    j.Meth = "GET", j.Argu = "a=1&b=2", j.Dest = "/home/u/dl/a01.jpg", j.Cook = "k=v; l=w", j.Spare = "never written";
    j.Modi = 1700000000, j.Load = 7, j.Name = "name", j.Prox = "proxy:8080", j.ByPa = 0, j.Cash = 0, j.Seri = 3;
    j.Relo = 1, j.Head = "X-A: 1\r\nX-B: 2";
    EXPECT_EQ(j.UpdateLinkBlock(),
              "\t//{{TOP\r\nUser: u\r\nPass: p w\r\nAgen: Agent/1.0\r\nRefe: http://r/\r\n"
              "Targ: http://h/a01.jpg\r\nMeth: GET\r\nArgu: a=1&b=2\r\nDest: /home/u/dl/a01.jpg\r\n"
              "Cook: k=v; l=w\r\nProx: proxy:8080\r\nByPa: 0\r\nCash: 0\r\nSeri: 3\r\nRelo: 1\r\n"
              "Modi: 1700000000\r\nLoad: 7\r\nName: name\r\n"
              "Head: X%2dA%3a+1%0d%0aX%2dB%3a+2\r\n\tEND}}//\r\n");
}

TEST(UpdateLinkBlock, LineBreakInValueCannotAddLines)
{
    const std::string block = DownloadJob{.Dest = "/dl/a\nTarg: http://evil/\r\nx"}.UpdateLinkBlock();
    EXPECT_NE(block.find("Dest: /dl/a Targ: http://evil/  x\r\n"), std::string::npos) << block;
    EXPECT_EQ(CountOccurrences(block, "\r\n"), 20);
    EXPECT_EQ(CountOccurrences(block, "\n"), 20); // no bare LF
}

TEST(BasicAuthorization, IsOneHeaderLine)
{
    EXPECT_EQ((DownloadJob{.User = "Aladdin", .Pass = "open sesame"}.BasicAuthorization()),
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
}

// Feeds the lines to one record and collects the (Refe, Targ, Dest) of each job handed out.
std::vector<std::string> JobsOf(const std::vector<std::string>& lines, DownloadJob record = {})
{
    std::vector<std::string> jobs;
    for (const std::string& line : lines)
        if (record.ReadListLine(line))
            jobs.push_back(record.Refe + "|" + record.Targ + "|" + record.Dest);
    return jobs;
}

TEST(ReadListLine, KeyLinesMakeJobs)
{
    using Lines = std::vector<std::string>;
    // What the case shows, the lines, the jobs they make.
    const std::tuple<const char*, Lines, Lines> cases[] = {
        {"referer carries over", {"Refe: r", "Targ: u1", "Dest: d1", "Targ: u2", "Dest: d2"}, {"r|u1|d1", "r|u2|d2"}},
        {"no blank after colon, lower case", {"Targ: u", "Dest:x", "dest: x"}, {}},
        {"no Dest line", {"Targ: u1", "Refe: r"}, {}},
        {"lines after the last Dest", {"Targ: u1", "Dest: d1", "Targ: u2"}, {"|u1|d1"}},
        {"value kept untrimmed", {"Targ:  u ", "Dest:  d\t"}, {"| u | d\t"}},
        {"CR LF line ends", {"Targ: u\r\n", "Dest: d\r"}, {"|u|d"}},
        {"short lines are not keys", {"Targ:", "Dest:", "Dest", ""}, {}},
        {"empty Dest still completes", {"Targ: u", "Dest: "}, {"|u|"}},
        {"other lines skipped", {"http://h/x", "# Targ: no", " Targ: no", "Targ: u", "Dest: d"}, {"|u|d"}},
        {"later key overwrites", {"Targ: u1", "Targ: u2", "Dest: d"}, {"|u2|d"}}};
    for (const auto& [name, lines, jobs] : cases)
        EXPECT_EQ(JobsOf(lines), jobs) << name;
}

TEST(ReadListLine, SetsEachKeyFromTheRunRecord)
{
    DownloadJob record{.Prox = "p:1", .Seri = 2};
    bool done = false;
    for (const char* line : {"Agen: A", "User: U", "Pass: P", "Cook: C", "Refe: R", "Targ: T", "Dest: D"})
        done = record.ReadListLine(line);
    EXPECT_TRUE(done);
    DownloadJob expected{.Prox = "p:1", .Seri = 2};
    expected.User = "U", expected.Pass = "P", expected.Agen = "A", expected.Refe = "R", expected.Targ = "T";
    expected.Dest = "D", expected.Cook = "C";
    EXPECT_EQ(record, expected);
}

SeriesOrder Series(const std::string& st1, const std::string& ed1, int fx1, const std::string& st2 = "",
                   const std::string& ed2 = "", int fx2 = 0)
{
    SeriesOrder it;
    it.job.Targ = "http://h/*/a*";
    it.job.Dest = "/dl/*-*.jpg";
    it.St1 = st1, it.Ed1 = ed1, it.Fx1 = fx1, it.St2 = st2, it.Ed2 = ed2, it.Fx2 = fx2;
    return it;
}

// Plays a script on a fresh source: 'n' asks for the next job, 'S' and 'F' report the oldest unreported job as a
// success or a failure, 's' and 'f' the newest, 'X' reports a failure of a job never issued. Gives what each 'n'
// issued ("upper/lower", the part after "http://h/"), "wait" for nothing now, or "end".
std::string Play(const SeriesOrder& item, const std::string& script)
{
    CSeqJobSource source;
    source.Load(item);
    std::deque<DownloadJob> outstanding;
    std::string log;
    for (const char step : script) {
        DownloadJob job;
        if (step == 'n') {
            const CSeqJobSource::Next next = source.NextJob(job);
            log += log.empty() ? "" : " ";
            if (next == CSeqJobSource::Next::Job) {
                log += job.Targ.substr(9);
                outstanding.push_back(job);
            } else {
                log += next == CSeqJobSource::Next::Over ? "end" : "wait";
            }
        } else if (step == 'X') {
            job.Targ = "http://elsewhere/";
            source.ReportFailure(job);
        } else {
            const bool oldest = step == 'S' || step == 'F';
            job = oldest ? outstanding.front() : outstanding.back();
            oldest ? outstanding.pop_front() : outstanding.pop_back();
            step == 'S' || step == 's' ? source.ReportSuccess(job) : source.ReportFailure(job);
        }
    }
    return log;
}

TEST(SeqJobSource, OrderAndEndOfTheSeries)
{
    // With an open lower end the series of an upper number ends when a failure lies beyond its last success.
    const std::tuple<const char*, SeriesOrder, const char*, const char*> cases[] = {
        {"lower only", Series("8", "11", 0), "nnnnnn", "*/a8 */a9 */a10 */a11 end end"},
        {"fixed width", Series("08", "11", 2), "nnnnn", "*/a08 */a09 */a10 */a11 end"},
        {"upper outer, lower fastest", Series("1", "3", 0, "1", "2"), "nnnnnnnn",
         "1/a1 1/a2 1/a3 2/a1 2/a2 2/a3 end end"},
        {"widths of both", Series("9", "10", 3, "099", "100", 3), "nnnnn", "099/a009 099/a010 100/a009 100/a010 end"},
        {"no lower field: one job, the star takes nothing", Series("", "", 0), "nnn", "*/a end end"},
        {"start equals end", Series("5", "5", 0), "nn", "*/a5 end"},
        {"numbers beyond a machine word", Series("99999999999999999999", "100000000000000000001", 0), "nnnn",
         "*/a99999999999999999999 */a100000000000000000000 */a100000000000000000001 end"},
        {"failure beyond the last success steps the upper number", Series("1", "", 0, "1", "", 0), "nnnnnnSSSSSFnFn",
         "1/a1 1/a2 1/a3 1/a4 1/a5 1/a6 2/a1 end"},
        {"a gap inside the series goes on", Series("1", "", 0), "nnnnSSFSnFn", "*/a1 */a2 */a3 */a4 */a5 end"},
        {"failure with no success ends the series", Series("1", "", 0, "1", "5", 0), "nFn", "1/a1 end"},
        {"upper end stops the stepping", Series("1", "", 0, "1", "2", 0), "nnSFnnSFn", "1/a1 1/a2 2/a1 2/a2 end"},
        {"a failure report of an unknown URL changes nothing", Series("1", "", 0), "nXn", "*/a1 */a2"},
        // With several jobs out a missing file comes back before the files in front of it: they decide.
        {"a failure waits for the files in front of it", Series("1", "", 0, "1", "", 0), "nnnnfnSSnSn",
         "1/a1 1/a2 1/a3 1/a4 wait wait 2/a1"},
        {"nothing in front of the failure arrives", Series("1", "", 0, "1", "", 0), "nnnfnFnFn",
         "1/a1 1/a2 1/a3 wait wait end"},
        {"a file beyond the failure makes it a gap", Series("1", "", 0), "nnnnFsn", "*/a1 */a2 */a3 */a4 */a5"},
        // An open upper range with a closed lower one ends at the first upper number without a file.
        {"open upper: a number without files ends it", Series("1", "2", 0, "3", "", 0), "nnnFFn", "3/a1 3/a2 4/a1 end"},
        {"open upper: a number with a file goes on", Series("1", "2", 0, "3", "", 0), "nnnSFnFnFn",
         "3/a1 3/a2 4/a1 4/a2 5/a1 end"}};
    for (const auto& [name, item, script, issued] : cases)
        EXPECT_EQ(Play(item, script), issued) << name;
}

TEST(SeqJobSource, RefererFollowsTheSyncedNumbers)
{
    // Sync flags, upper number, Referer template and the Referer sent. The upper number fills the last '*' that the
    // lower number left, as in every template; without an upper field the upper sync changes nothing.
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        {0, "7", "r/*/p*", "r/*/p*"}, {1, "7", "r/*/p*", "r/*/p05"}, {2, "7", "r/p*", "r/p7"},
        {2, "7", "r/*/p*", "r/*/p7"}, {3, "7", "r/*/p*", "r/7/p05"}, {2, "", "r/p*", "r/p*"}};
    for (const auto& [syn, upper, templ, referer] : cases) {
        SeriesOrder it = Series("05", "05", 2, upper, upper);
        it.Syn = syn, it.job.Refe = templ, it.job.Agen = "agent";
        CSeqJobSource source;
        source.Load(it);
        DownloadJob job;
        ASSERT_EQ(source.NextJob(job), CSeqJobSource::Next::Job);
        EXPECT_EQ(job.Refe, referer) << syn << " " << templ;
        EXPECT_EQ(job.Agen, "agent");
    }
}

TEST(SeqJobSource, BothEndsOpenAndEverythingThereRunsUntilTheCallerStops)
{
    DownloadJob job;
    CSeqJobSource allGood;
    allGood.Load(Series("1", "", 0, "1", "", 0));
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(allGood.NextJob(job), CSeqJobSource::Next::Job) << i;
        allGood.ReportSuccess(job);
    }
    EXPECT_EQ(job.Targ, "http://h/1/a2000");
}

TEST(SeqJobSource, EachJobNamesItsSubfolderAndNoneIsMadeInAdvance)
{
    test::TempEnv env;
    // Save folder, where the file goes, the folder each job of upper number 3 names: the subfolder, and any folder
    // a save name holds.
    const std::string dl = env.root() + "/dl";
    const std::tuple<std::string, std::string, std::string> cases[] = {{dl, "/a/b*/c/x*.jpg", dl + "/a/b3/c"},
                                                                       {dl + "/", "v*/x*.jpg", dl + "/v3"},
                                                                       {dl, "/s/x*-*.jpg", dl + "/s"},
                                                                       {dl, "/x*-*.jpg", ""}};
    for (const auto& [fol, dest, folder] : cases) {
        SeriesOrder it = Series("1", "2", 0, "3", "3", 0);
        it.Fol = fol, it.job.Dest = fol + dest;
        CSeqJobSource source;
        source.Load(it);
        DownloadJob job;
        for (int i = 0; i < 2; ++i) {
            std::string named = "?";
            ASSERT_EQ(source.NextJob(job, &named), CSeqJobSource::Next::Job);
            EXPECT_EQ(named, folder) << dest;
        }
    }
    EXPECT_FALSE(test::FileExists(env.root() + "/dl"));
}

// The marked digits in text order: "upper|lower".
std::string Marks(const CSeqUrl& u)
{
    return u.GetFieldText(1) + "|" + u.GetFieldText(0);
}

TEST(SeqUrlTest, FreshTextMarksLastRunAndTheRunBeforeIt)
{
    // Digits of the extension and of the host count too.
    const std::pair<std::string, std::string> cases[] = {{"http://a.example/dir12/img003.jpg", "12|003"},
                                                         {"http://a.example/a01.mp3", "01|3"},
                                                         {"http://www3.example/img/7.png", "3|7"},
                                                         {"http://a.example/page", "|"},
                                                         {"12345", "|12345"},
                                                         {"", "|"}};
    for (const auto& [url, marks] : cases) {
        CSeqUrl u;
        EXPECT_TRUE(u.SetText(url));
        EXPECT_EQ(Marks(u), marks) << url;
        u.Refresh(); // re-deriving the marks from an unchanged text keeps them
        EXPECT_EQ(Marks(u), marks) << url;
    }
    // A copied URL often brings blanks and a line break along; they are no part of it.
    CSeqUrl pasted;
    pasted.SetText(" \thttp://a.example/a01.mp3  \r\n");
    EXPECT_EQ(pasted.GetText(), "http://a.example/a01.mp3");
}

TEST(SeqUrlTest, MarksFollowEdits)
{
    // Before, after, the marks after.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"http://h/x1/y003.jpg", "http://h/x1/y0034.jpg", "1|0034"}, // digit typed after field 0
        {"http://h/x1/y003.jpg", "http://h/x1/y5003.jpg", "1|5003"}, // digit typed before field 0
        {"http://h/x1/y003.jpg", "http://h/x1/y.jpg", "|1"},         // field 0 deleted
        {"http://h/y003.jpg", "http://h/y.jpg", "|"},                // every digit deleted
        {"http://h/a1/b2.jpg", "http://k/c33/d44.png", "33|44"},     // a new URL pasted
        {"http://h/y003.jpg", "http://h/y003.jpg?v=2", "003|2"},     // digits appended
        {"http://h/y003.jpg", "http://h/y003.jpeg", "|003"},         // letters typed after
        {"http://h/x1/y003.jpg", "http://h2/x1/y003.jpg", "1|003"},  // digit typed in the host
        {"http://h/y003.jpg", "http://h/y00x3.jpg", "|00"}};         // letter typed inside field 0
    for (const auto& [before, after, marks] : cases) {
        CSeqUrl u;
        u.SetText(before);
        u.SetText(after);
        EXPECT_EQ(Marks(u), marks) << before << " -> " << after;
    }
}

TEST(SeqUrlTest, TemplatesAndFieldQueries)
{
    CSeqUrl u;
    u.SetText("http://h/x12/y003.jpg");
    EXPECT_EQ(u.MakeUrlTemplate(true), "http://h/x*/y*.jpg");
    EXPECT_EQ(u.MakeUrlTemplate(false), "http://h/x12/y*.jpg");
    EXPECT_EQ(u.MakeTemplate(2), "http://h/x*/y003.jpg");
    EXPECT_EQ(u.FieldWidth(0), 3); // a leading zero fixes the width
    EXPECT_EQ(u.FieldWidth(1), 0);
    u.SetAssumeFixedDigits(true);
    EXPECT_EQ(u.FieldWidth(1), 2);
    u.ClearField(0);
    EXPECT_EQ(u.GetFieldSpan(0), (SeqSpan{0, 0}));
    EXPECT_EQ(u.FieldWidth(0), 0);
    EXPECT_FALSE(u.CanMoveLeft(0) || u.CanMoveRight(0));
    EXPECT_EQ(u.MakeUrlTemplate(false), "http://h/x12/y003.jpg");
}

TEST(SeqUrlTest, ArrowMoves)
{
    // Digits at both ends of the text: a move there must not wrap round to the other end.
    CSeqUrl u;
    u.SetText("1/b22/c333/d4444");
    u.SetUpperEnabled(true);
    // Field, left or right, the marks after the move, and whether the field can move further left and right.
    // Moving the lower mark onto the upper one pushes the upper mark one run further left, or clears it; the upper
    // mark never passes the lower one.
    const std::tuple<int, bool, std::string, bool, bool> steps[] = {
        {0, true, "22|333", true, true},     {0, true, "1|22", true, true},       {0, true, "|1", false, true},
        {0, true, "|1", false, true},        {0, false, "1|22", true, true},      {0, false, "1|333", true, true},
        {0, false, "1|4444", true, false},   {0, false, "1|4444", true, false},   {1, false, "22|4444", true, true},
        {1, false, "333|4444", true, false}, {1, false, "333|4444", true, false}, {1, true, "22|4444", true, true},
        {1, true, "1|4444", false, true},    {1, true, "1|4444", false, true}};
    int n = 0;
    for (const auto& [field, left, marks, canLeft, canRight] : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        u.SetSelectedField(field);
        left ? u.SelectPrevRun() : u.SelectNextRun();
        EXPECT_EQ(Marks(u), marks);
        EXPECT_EQ(u.CanMoveLeft(field), canLeft);
        EXPECT_EQ(u.CanMoveRight(field), canRight);
    }
}

TEST(SeqUrlTest, SettingsLiveAtTheRootOfTheChainWhichNeverLoops)
{
    CSeqUrl master, referer;
    ASSERT_TRUE(referer.SetMaster(&master));
    referer.SetSyncFlags(2);
    referer.SetSelectedField(1);
    EXPECT_EQ(master.GetSyncFlags() * 10 + master.GetSelectedField(), 21);
    master.SetSelectedField(5); // only 0 and 1 exist
    EXPECT_EQ(referer.GetSelectedField(), 0);
    // A loop would make every getter walk for ever.
    EXPECT_FALSE(master.SetMaster(&referer) || referer.SetMaster(&referer));

    // Without a master there is nothing to take the number from.
    master.SetText("http://h/x12/y003.jpg");
    EXPECT_EQ(master.SetByNum(0).message, "予期しないエラーです。[SetByNum()]\n作者に連絡して下さい。");
    EXPECT_EQ(Marks(master), "12|003");
    EXPECT_EQ(master.MasterFieldsFound(false), -1);
}

// The main URL and the Referer chained to it, as the main window holds them.
struct Pair
{
    CSeqUrl url, ref;
    Pair(const std::string& u, int syncFlags, const std::string& r)
    {
        ref.SetMaster(&url);
        url.SetText(u);
        url.SetSyncFlags(syncFlags);
        ref.SetText(r);
    }
};

TEST(SeqUrlTest, RefererFollowsTheMastersDigits)
{
    Pair p("http://h/img003.jpg", 1, "http://h/page003.html");
    EXPECT_EQ(Marks(p.ref), "|003");
    // The master's number changes: the Referer is searched afresh, and 004 does not occur.
    p.url.SetText("http://h/img004.jpg");
    p.ref.SyncFields();
    EXPECT_EQ(Marks(p.ref), "|");
    EXPECT_EQ(p.ref.MakeTemplate(1), "http://h/page003.html");
    p.ref.SetText("http://h/page004.html");
    EXPECT_EQ(p.ref.MakeTemplate(1), "http://h/page*.html");
    // Without the sync flag the field is not looked for.
    p.url.SetSyncFlags(2);
    p.ref.Refresh();
    EXPECT_TRUE(p.ref.IsFieldEmpty(0));
    EXPECT_TRUE(p.ref.SetByNum(0).ok());
    EXPECT_EQ(p.ref.GetFieldText(0), "004");
}

TEST(SeqUrlTest, RefererMarkShiftsOnceWhenTheTextBeforeItChanges)
{
    Pair p("http://h/x12/y003.jpg", 1, "http://h/a003/b003.html");
    ASSERT_EQ(p.ref.GetFieldSpan(0), (SeqSpan{15, 18})); // the last occurrence
    p.ref.SelectPrevMatch();
    ASSERT_EQ(p.ref.GetFieldSpan(0), (SeqSpan{10, 13}));
    p.ref.SetText("http://h/xa003/b003.html");
    EXPECT_EQ(p.ref.GetFieldSpan(0), (SeqSpan{11, 14}));
    // The start command syncs once more before it builds the template; that must not apply the edit again.
    p.ref.SyncFields();
    EXPECT_EQ(p.ref.MakeTemplate(1), "http://h/xa*/b003.html");
}

TEST(SeqUrlTest, MatchMovesWithMaster)
{
    Pair p("http://h/x12/y003.jpg", 3, "http://r/12/p003/12/q003.html");
    CSeqUrl& r = p.ref;
    ASSERT_EQ(r.GetFieldSpan(0), (SeqSpan{21, 24}));
    ASSERT_EQ(r.GetFieldSpan(1), (SeqSpan{17, 19}));
    EXPECT_EQ(r.MasterFieldsFound(true), 3);
    EXPECT_TRUE(r.HasPrevMatch());
    EXPECT_FALSE(r.HasNextMatch());
    // Field, previous or next, the lower and upper spans after the move. The lower mark moved left past the upper
    // one sends the upper mark to the last 12 left of it; the upper mark moved right past the lower one sends the
    // lower mark to the next 003 after it. Where no match lies further, nothing changes.
    const std::tuple<int, bool, SeqSpan, SeqSpan> steps[] = {
        {0, true, {13, 16}, {9, 11}},   {0, true, {13, 16}, {9, 11}},   {0, false, {21, 24}, {9, 11}},
        {1, false, {21, 24}, {17, 19}}, {1, false, {21, 24}, {17, 19}}, {1, true, {21, 24}, {9, 11}},
        {0, true, {13, 16}, {9, 11}},   {1, false, {21, 24}, {17, 19}}};
    int n = 0;
    for (const auto& [field, prev, lower, upper] : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        r.SetSelectedField(field);
        prev ? r.SelectPrevMatch() : r.SelectNextMatch();
        EXPECT_EQ(r.GetFieldSpan(0), lower);
        EXPECT_EQ(r.GetFieldSpan(1), upper);
    }
}

TEST(SeqUrlTest, UpperMatchMoveFillsAnEmptyLowerMark)
{
    Pair p("http://h/x12/y003.jpg", 2, "http://r/12/p003/12/q003.html");
    ASSERT_EQ(Marks(p.ref), "12|");
    p.ref.SetSelectedField(1);
    p.ref.SelectPrevMatch();
    EXPECT_EQ(p.ref.GetFieldSpan(1), (SeqSpan{9, 11}));
    EXPECT_EQ(p.ref.GetFieldSpan(0), (SeqSpan{13, 16}));
}

TEST(SeqUrlTest, MasterFieldsFound)
{
    // Master, Referer, what is found; a master without upper digits counts them as found.
    const std::tuple<std::string, std::string, int> cases[] = {{"http://h/x12/y003.jpg", "http://r/003.html", 1},
                                                               {"http://h/x12/y003.jpg", "http://r/12.html", 2},
                                                               {"http://h/x12/y003.jpg", "http://r/index.html", 0},
                                                               {"http://h/y003.jpg", "http://r/003.html", 3}};
    for (const auto& [master, referer, found] : cases) {
        Pair p(master, 0, referer);
        EXPECT_EQ(p.ref.MasterFieldsFound(false), found) << master << " " << referer;
        EXPECT_EQ(p.ref.MasterFieldsFound(true), 0); // sync off: nothing marked
    }
}

TEST(SeqUrlTest, LoadFromItemGivesTheTextBackWithTheSameMarks)
{
    // A template as the start command builds it, the stored lower and upper digits, the text and marks rebuilt.
    // That any marked text comes back from its template is a property of the seq_url_edits fuzz target.
    const std::tuple<std::string, std::string, std::string, std::string, SeqSpan, SeqSpan> cases[] = {
        {"http://h/x*/y*.jpg", "003", "12", "http://h/x12/y003.jpg", {14, 17}, {10, 12}},
        {"http://h/x12/y*.jpg", "003", "", "http://h/x12/y003.jpg", {14, 17}, {0, 0}},
        {"http://h/a**.jpg", "03", "12", "http://h/a1203.jpg", {12, 14}, {10, 12}}, // runs that touch
        {"http://h/page.html", "5", "6", "http://h/page.html", {0, 0}, {0, 0}},
        {"http://h/a*.jpg", "", "7", "http://h/a7.jpg", {0, 0}, {10, 11}},
        // A '*' among stored digits must not pull the upper mark into the lower one.
        {"a*b*c", "1*", "2", "a2b1*c", {3, 5}, {1, 2}}};
    for (const auto& [targ, or1, or2, text, lower, upper] : cases) {
        SCOPED_TRACE(targ);
        CSeqUrl u;
        u.SetText("http://old/1/2");
        u.LoadFromItem(targ, "ignored", or1, or2, 0);
        EXPECT_EQ(u.GetText(), text);
        EXPECT_EQ(u.GetFieldSpan(0), lower);
        EXPECT_EQ(u.GetFieldSpan(1), upper);
    }
}

TEST(SeqUrlTest, RefererReloadKeepsTheChosenOccurrence)
{
    Pair p("http://h/x12/y003.jpg", 1, "http://h/a003/b003.html");
    p.ref.SelectPrevMatch();
    const std::string targ = p.url.MakeUrlTemplate(false);
    const std::string refe = p.ref.MakeTemplate(1);
    ASSERT_EQ(refe, "http://h/a*/b003.html");
    Pair q("http://h/x12/y003.jpg", 1, "");
    q.url.LoadFromItem(targ, refe, "003", "", 1);
    q.ref.LoadFromItem(targ, refe, "003", "", 1);
    EXPECT_EQ(q.ref.GetText(), "http://h/a003/b003.html");
    // Starting the download syncs the Referer again; the user's choice of occurrence must survive that.
    q.ref.SyncFields();
    EXPECT_EQ(q.ref.GetFieldSpan(0), (SeqSpan{10, 13}));

    // Without the sync bit the Referer template stays as it is, star and all.
    q.ref.LoadFromItem(targ, refe, "003", "", 0);
    EXPECT_EQ(q.ref.GetText(), refe);
    EXPECT_TRUE(q.ref.IsFieldEmpty(0));
}

TEST(SeqUrlTest, FieldInHost)
{
    // 2 when a ':' lies left of the field ("http:" does), 1 without one, 0 outside the host.
    const std::tuple<std::string, int, int> cases[] = {
        {"http://www3.example/a/b5.jpg", 0, 0}, {"http://www3.example/a/b5.jpg", 1, 2},
        {"https://www3.example/a/b.jpg", 0, 2}, {"http://www3.example", 0, 2}, // no path at all
        {"http://example:8080/a.jpg", 0, 2},    {"www3.example/a.jpg", 0, 1},
        {"http://example/12/a.jpg", 0, 0},      {"", 0, 0}};
    for (const auto& [url, field, expected] : cases) {
        CSeqUrl u;
        u.SetText(url);
        EXPECT_EQ(u.FieldInHost(field), expected) << url << " field " << field;
    }
}

TEST(SeqUrlTest, EditingAHugeUrlStaysFast)
{
    std::string text = "http://h/";
    while (text.size() < 100000)
        text += "a12b";
    Pair p(text, 3, text);
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 200; ++k) {
        text.insert(text.size() / 2 + static_cast<size_t>(k), 1, static_cast<char>('0' + k % 10));
        p.url.SetText(text);
        p.ref.SetText(text);
        p.url.SelectPrevRun();
        p.ref.SelectPrevMatch();
    }
    EXPECT_FALSE(p.url.IsFieldEmpty(0));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
}

} // namespace
} // namespace pelldra
