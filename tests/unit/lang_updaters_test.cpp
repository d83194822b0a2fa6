// The updater list: run order and the language switch that drives it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lang/strings.h"
#include "lang/updaters.h"

namespace {

// Records its name when it runs.
class recording_updator : public t5::lang::tlang_updator {
public:
    // Holds the log by reference, so the vector must outlive the updator; the order of entries in
    // the log is the order in which the list called update.
    recording_updator(std::vector<int> &log, int name) : log_(log), name_(name) {}
    void update() override { log_.push_back(name_); }

private:
    std::vector<int> &log_;
    int name_;
};

// Relabels a "control" (here a string) from the pool in the current language.
class label_updator : public t5::lang::tlang_updator {
public:
    // Keeps references to the localization and the target string; update reads whatever language
    // the localization holds at the moment it is called.
    label_updator(const t5::lang::localization &loc, std::string &label, int32_t id)
        : loc_(loc), label_(label), id_(id) {}
    void update() override { label_ = loc_.text(id_); }

private:
    const t5::lang::localization &loc_;
    std::string &label_;
    int32_t id_;
};

TEST(UpdatorList, FirstRegisteredRunsFirstThenTheRestInReverse)
{
    // Each row gives how many updators are added, named 1 to n, and the run order expected: with 3
    // added, updator 1 runs, then 3, then 2.
    struct { int registered; std::vector<int> order; } cases[] = {
        {0, {}},
        {1, {1}},
        {2, {1, 2}},
        {3, {1, 3, 2}},
        {6, {1, 6, 5, 4, 3, 2}},
    };
    for (const auto &c : cases) {
        std::vector<int> log;
        t5::lang::tlang_updator_list list;
        for (int i = 1; i <= c.registered; ++i)
            list.add(std::make_unique<recording_updator>(log, i));
        EXPECT_EQ(list.size(), static_cast<std::size_t>(c.registered));
        list.update_all();
        EXPECT_EQ(log, c.order) << c.registered << " registered";
        log.clear();
        list.update_all();  // the order is the same on every run
        EXPECT_EQ(log, c.order) << c.registered << " registered, second run";
    }
}

TEST(UpdatorList, NullIsIgnoredAndRegistrationReturnsTheUpdator)
{
    std::vector<int> log;
    t5::lang::tlang_updator_list list;
    // A null add returns null and is not counted, so size is 2 below after two nulls and two real
    // updators.
    EXPECT_EQ(list.add(nullptr), nullptr);
    auto owned = std::make_unique<recording_updator>(log, 4);
    // The pointer is taken before the move, since owned is empty afterwards; add must hand back
    // that same address.
    t5::lang::tlang_updator *raw = owned.get();
    EXPECT_EQ(list.add(std::move(owned)), raw);
    EXPECT_EQ(list.add(nullptr), nullptr);
    list.add(std::make_unique<recording_updator>(log, 5));
    EXPECT_EQ(list.size(), 2u);
    list.update_all();
    EXPECT_EQ(log, (std::vector<int> {4, 5}));
}

TEST(UpdatorList, ALongListIsReleasedWithoutRecursion)
{
    std::vector<int> log;
    {
        t5::lang::tlang_updator_list list;
        for (int i = 0; i < 300000; ++i)
            list.add(std::make_unique<recording_updator>(log, i));
        list.update_all();
    }
    // The list was destroyed at the closing brace above, so reaching here means releasing 300000
    // entries finished; the log reads 0, then 299999, 299998 and so on down to 1.
    ASSERT_EQ(log.size(), 300000u);
    EXPECT_EQ(log.front(), 0);
    EXPECT_EQ(log[1], 299999);
    EXPECT_EQ(log.back(), 1);
}

TEST(Localization, SettingTheLanguageRelabelsEveryRegisteredControl)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    std::string caption, tab, month;
    loc.updaters().add(std::make_unique<label_updator>(loc, caption, 115));
    loc.updaters().add(std::make_unique<label_updator>(loc, tab, 131));
    loc.updaters().add(std::make_unique<label_updator>(loc, month, 204));
    EXPECT_EQ(caption, "");  // registering does not relabel

    // Setting the language runs every registered updator, so all three strings change in one call;
    // switching back to 0 relabels them again.
    loc.set_language(1);
    EXPECT_EQ(caption, "&Data from archive:");
    EXPECT_EQ(tab, "Tuning of archives");
    EXPECT_EQ(month, "may");

    loc.set_language(0);
    EXPECT_EQ(caption, "&Данные из архива:");
    EXPECT_EQ(tab, "Настройка архивов");
    EXPECT_EQ(month, "мая");
}

}  // namespace
