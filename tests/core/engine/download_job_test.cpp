// The job record's key-line reader, update-link block and Basic credentials.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine/download_job.h"
#include "support/temp_env.h"

namespace pelldra {
namespace {

const char* const kFreshBlock = "\t//{{TOP\r\n"
                                "User: \r\n"
                                "Pass: \r\n"
                                "Agen: \r\n"
                                "Refe: \r\n"
                                "Targ: \r\n"
                                "Meth: \r\n"
                                "Argu: \r\n"
                                "Dest: \r\n"
                                "Cook: \r\n"
                                "Prox: \r\n"
                                "ByPa: 1\r\n"
                                "Cash: 1\r\n"
                                "Seri: 0\r\n"
                                "Relo: 0\r\n"
                                "Modi: -1\r\n"
                                "Load: 0\r\n"
                                "Name: \r\n"
                                "Head: \r\n"
                                "\tEND}}//\r\n";

TEST(UpdateLinkBlock, FreshRecordWritesDefaults)
{
    EXPECT_EQ(DownloadJob().UpdateLinkBlock(), kFreshBlock);
}

TEST(UpdateLinkBlock, EveryFieldInItsPlaceAndSpareLeftOut)
{
    DownloadJob j;
    j.User = "u";
    j.Pass = "p w";
    j.Agen = "Agent/1.0";
    j.Refe = "http://r/";
    j.Targ = "http://h/a01.jpg";
    j.Meth = "GET";
    j.Argu = "a=1&b=2";
    j.Dest = "/home/u/dl/a01.jpg";
    j.Cook = "k=v; l=w";
    j.Spare = "never written";
    j.Modi = 1700000000;
    j.Load = 7;
    j.Name = "name";
    j.Prox = "proxy:8080";
    j.ByPa = 0;
    j.Cash = 0;
    j.Seri = 3;
    j.Relo = 1;
    j.Head = "X-A: 1\r\nX-B: 2";
    EXPECT_EQ(j.UpdateLinkBlock(), "\t//{{TOP\r\n"
                                   "User: u\r\n"
                                   "Pass: p w\r\n"
                                   "Agen: Agent/1.0\r\n"
                                   "Refe: http://r/\r\n"
                                   "Targ: http://h/a01.jpg\r\n"
                                   "Meth: GET\r\n"
                                   "Argu: a=1&b=2\r\n"
                                   "Dest: /home/u/dl/a01.jpg\r\n"
                                   "Cook: k=v; l=w\r\n"
                                   "Prox: proxy:8080\r\n"
                                   "ByPa: 0\r\n"
                                   "Cash: 0\r\n"
                                   "Seri: 3\r\n"
                                   "Relo: 1\r\n"
                                   "Modi: 1700000000\r\n"
                                   "Load: 7\r\n"
                                   "Name: name\r\n"
                                   "Head: X%2dA%3a+1%0d%0aX%2dB%3a+2\r\n"
                                   "\tEND}}//\r\n");
}

TEST(UpdateLinkBlock, LineBreakInValueCannotAddLines)
{
    DownloadJob j;
    j.Dest = "/dl/a\nTarg: http://evil/\r\nx";
    const std::string block = j.UpdateLinkBlock();
    EXPECT_NE(block.find("Dest: /dl/a Targ: http://evil/  x\r\n"), std::string::npos) << block;
    size_t lines = 0;
    for (size_t p = block.find("\r\n"); p != std::string::npos; p = block.find("\r\n", p + 2))
        ++lines;
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(block.find('\n'), block.find("\r\n") + 1); // no bare LF anywhere before the first line end
}

TEST(UpdateLinkBlock, AppendsToFileAndReportsFailure)
{
    test::TempEnv env;
    const std::string path = env.root() + "/pdr.hlk";
    DownloadJob j;
    j.Targ = "http://h/1";
    for (int i = 0; i < 2; ++i) {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(j.WriteUpdateLink(f), 0);
        std::fclose(f);
    }
    EXPECT_EQ(test::ReadFile(path), j.UpdateLinkBlock() + j.UpdateLinkBlock());

    std::FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(j.WriteUpdateLink(readOnly), 1);
    std::fclose(readOnly);
    EXPECT_EQ(j.WriteUpdateLink(static_cast<std::FILE*>(nullptr)), 1);
}

TEST(BasicAuthorization, EncodesUserColonPass)
{
    struct Case
    {
        const char* user;
        const char* pass;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "", "Authorization: Basic YWJjOg==\r\n"},
        {"", "", "Authorization: Basic Og==\r\n"},
        {"Aladdin", "open sesame", "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
        {"", "pw", "Authorization: Basic OnB3\r\n"},
    };
    for (const Case& c : cases) {
        DownloadJob j;
        j.User = c.user;
        j.Pass = c.pass;
        EXPECT_EQ(j.BasicAuthorization(), c.expected) << c.user << ":" << c.pass;
    }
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
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> jobs;
    };
    const Case cases[] = {
        {"referer carries over", {"Refe: r", "Targ: u1", "Dest: d1", "Targ: u2", "Dest: d2"}, {"r|u1|d1", "r|u2|d2"}},
        {"no blank after colon, lower case", {"Targ: u", "Dest:x", "dest: x"}, {}},
        {"no Dest line", {"Targ: u1", "Refe: r"}, {}},
        {"lines after the last Dest", {"Targ: u1", "Dest: d1", "Targ: u2"}, {"|u1|d1"}},
        {"value kept untrimmed", {"Targ:  u ", "Dest:  d\t"}, {"| u | d\t"}},
        {"CR LF line ends", {"Targ: u\r\n", "Dest: d\r"}, {"|u|d"}},
        {"short lines are not keys", {"Targ:", "Dest:", "Dest", ""}, {}},
        {"empty Dest still completes", {"Targ: u", "Dest: "}, {"|u|"}},
        {"other lines skipped", {"http://h/x", "# Targ: no", " Targ: no", "Targ: u", "Dest: d"}, {"|u|d"}},
        {"later key overwrites", {"Targ: u1", "Targ: u2", "Dest: d"}, {"|u2|d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobsOf(c.lines), c.jobs) << c.name;
}

TEST(ReadListLine, SetsEachKeyFromTheRunRecord)
{
    DownloadJob record;
    record.Seri = 2;
    record.Prox = "p:1";
    const char* lines[] = {"Agen: A", "User: U", "Pass: P", "Cook: C", "Refe: R", "Targ: T", "Dest: D"};
    bool done = false;
    for (const char* line : lines)
        done = record.ReadListLine(line);
    EXPECT_TRUE(done);
    EXPECT_EQ(record.Agen, "A");
    EXPECT_EQ(record.User, "U");
    EXPECT_EQ(record.Pass, "P");
    EXPECT_EQ(record.Cook, "C");
    EXPECT_EQ(record.Seri, 2);
    EXPECT_EQ(record.Prox, "p:1");
}

// A stream of n list lines made on the fly, so that the test itself holds no list.
struct GeneratedList
{
    long lines = 0;
    long next = 0;
    std::string pending;
};

ssize_t ReadGenerated(void* cookie, char* buf, size_t size)
{
    auto* g = static_cast<GeneratedList*>(cookie);
    size_t done = 0;
    while (done < size) {
        if (g->pending.empty()) {
            if (g->next >= g->lines)
                break;
            const long n = g->next++;
            g->pending = (n % 2 == 0 ? "Targ: http://h/" : "Dest: /dl/") + std::to_string(n / 2) + "\r\n";
        }
        const size_t take = std::min(size - done, g->pending.size());
        std::memcpy(buf + done, g->pending.data(), take);
        g->pending.erase(0, take);
        done += take;
    }
    return static_cast<ssize_t>(done);
}

TEST(ReadListJobs, MillionLinesInBoundedMemory)
{
    GeneratedList list;
    list.lines = 1000000;
    cookie_io_functions_t io{};
    io.read = ReadGenerated;
    std::FILE* f = fopencookie(&list, "r", io);
    ASSERT_NE(f, nullptr);
    DownloadJob record;
    record.Refe = "r";
    long seen = 0;
    size_t heapAtStart = 0;
    size_t heapGrowth = 0;
    const long jobs = ReadListJobs(f, record, [&](const DownloadJob& job) {
        if (job.Targ != "http://h/" + std::to_string(seen) || job.Dest != "/dl/" + std::to_string(seen) ||
            job.Refe != "r")
            return false;
        if (seen == 1000)
            heapAtStart = mallinfo2().uordblks;
        if (seen > 1000 && mallinfo2().uordblks > heapAtStart)
            heapGrowth = std::max(heapGrowth, mallinfo2().uordblks - heapAtStart);
        ++seen;
        return true;
    });
    std::fclose(f);
    EXPECT_EQ(jobs, 500000);
    EXPECT_EQ(seen, 500000);
    EXPECT_LT(heapGrowth, 64u * 1024u);
}

TEST(ReadListJobs, StopsWhenTheCallerSaysSo)
{
    test::TempEnv env;
    const std::string path = env.root() + "/list.lst";
    ASSERT_TRUE(test::WriteFile(path, "Targ: a\nDest: 1\nTarg: b\nDest: 2\nTarg: c\nDest: 3\n"));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    DownloadJob record;
    std::vector<std::string> got;
    const long jobs = ReadListJobs(f, record, [&](const DownloadJob& job) {
        got.push_back(job.Targ);
        return got.size() < 2;
    });
    std::fclose(f);
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace pelldra
