// The titles handed on from what the engine reports while pages load: the blank the engine
// reports at each commit reaches no one unless the page, asked once loaded or once the hold has
// lasted too long, has no title.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "platform/gtk/page_title.h"

namespace {

using platform::gtk::PageTitle;

struct Started {};
struct Finished {};
// The bound of the blank's hold has passed.
struct Bound {};
// The page asked at the oldest unanswered question says what its title is.
struct Answer {
  std::string title;
};
using Step = std::variant<Started, Finished, Bound, Answer, std::string>;

std::vector<std::string> handed_on(const std::vector<Step>& steps) {
  PageTitle page_title;
  std::deque<PageTitle::Load> asked;
  std::vector<std::string> titles;
  for (const Step& step : steps) {
    std::optional<std::string> title;
    if (std::holds_alternative<Started>(step)) {
      page_title.load_started();
    } else if (std::holds_alternative<Finished>(step)) {
      if (const auto load = page_title.load_finished()) {
        asked.push_back(*load);
      }
    } else if (std::holds_alternative<Bound>(step)) {
      if (const auto load = page_title.holding()) {
        asked.push_back(*load);
      }
    } else if (const auto* answer = std::get_if<Answer>(&step)) {
      EXPECT_FALSE(asked.empty()) << "an answer nobody asked for";
      if (!asked.empty()) {
        title = page_title.page_answered(asked.front(), answer->title);
        asked.pop_front();
      }
    } else {
      title = page_title.reported(std::get<std::string>(step));
    }
    if (title) {
      titles.push_back(*title);
    }
  }
  EXPECT_TRUE(asked.empty()) << "a question left unanswered";
  return titles;
}

TEST(PageTitleTest, TheEnginesBlankAtCommitReachesNoOneUnlessThePageHasNoTitle) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> titles;
  };
  const std::string inbox = "(3) Inbox";
  const std::string more = "(4) Inbox";
  const Case cases[] = {
      {"a reload, the title reported while loading", {inbox, Started{}, "", inbox, Finished{}},
       {inbox, inbox}},
      {"a reload, the title reported after the answer",
       {inbox, Started{}, "", Finished{}, Answer{inbox}, inbox}, {inbox, inbox}},
      {"a reload, the title reported before the answer",
       {inbox, Started{}, "", Finished{}, inbox, Answer{inbox}}, {inbox, inbox}},
      {"a new page with a higher count",
       {inbox, Started{}, "", Finished{}, Answer{more}, more}, {inbox, more}},
      {"a new page without a title", {inbox, Started{}, "", Finished{}, Answer{""}}, {inbox, ""}},
      {"a title set once the page is asked", {Started{}, "", Finished{}, Answer{""}, inbox},
       {"", inbox}},
      {"a page clearing its title after loading", {inbox, ""}, {inbox, ""}},
      {"titles while loading, blanks between",
       {Started{}, "", "Loading", "", inbox, Finished{}}, {"Loading", inbox}},
      {"a load ended before a page came", {inbox, Started{}, Finished{}}, {inbox}},
      {"an answer about the page before",
       {inbox, Started{}, "", Finished{}, Started{}, Answer{""}, "", Finished{}, Answer{inbox},
        inbox},
       {inbox, inbox}},
      // A load that never finishes holds the blank only until its bound.
      {"an untitled page still loading", {inbox, Started{}, "", Bound{}, Answer{""}},
       {inbox, ""}},
      {"a titled page still loading", {inbox, Started{}, "", Bound{}, Answer{more}, more},
       {inbox, more}},
      {"a title set by script after the bound",
       {inbox, Started{}, "", Bound{}, Answer{""}, more, Finished{}}, {inbox, "", more}},
      {"the bound after the load finished", {inbox, Started{}, "", Finished{}, Bound{},
                                             Answer{inbox}, inbox},
       {inbox, inbox}},
      {"the bound once the page set its title", {inbox, Started{}, "", more, Bound{}},
       {inbox, more}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handed_on(c.steps), c.titles) << c.name;
  }
}

}  // namespace
