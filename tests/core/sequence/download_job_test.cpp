// The job record's key-line reader, update-link block and Basic credentials.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/sequence/download_job.h"

// Designated initializers name only the fields a case sets; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pelldra {
namespace {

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
    size_t lines = 0;
    for (size_t p = block.find("\r\n"); p != std::string::npos; p = block.find("\r\n", p + 2))
        ++lines;
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(block.find('\n'), block.find("\r\n") + 1); // no bare LF anywhere before the first line end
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
        {"later key overwrites", {"Targ: u1", "Targ: u2", "Dest: d"}, {"|u2|d"}}};
    for (const Case& c : cases)
        EXPECT_EQ(JobsOf(c.lines), c.jobs) << c.name;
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

} // namespace
} // namespace pelldra
