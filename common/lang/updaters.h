// Language updaters: each knows one control and the number of its text and
// relabels the control when the language changes. The toolkit-specific
// updaters derive from tlang_updator; every program keeps one list of them.
#pragma once

#include <cstddef>
#include <memory>

namespace t5::lang {

class tlang_updator {
public:
    virtual ~tlang_updator() = default;
    // Sets the control's text from the pool in the current language.
    virtual void update() = 0;
};

// Singly linked list of updaters, owning them. The head node exists from the
// start and is empty until the first registration; every later updater is
// linked directly behind the head. Updates therefore run with the first
// registered updater first and then the others in reverse order of
// registration. Updaters are never removed; they live as long as the list.
class tlang_updator_list {
public:
    tlang_updator_list() = default;
    ~tlang_updator_list();
    tlang_updator_list(const tlang_updator_list &) = delete;
    tlang_updator_list &operator=(const tlang_updator_list &) = delete;

    // Registers an updater (a null pointer is ignored) and returns it.
    tlang_updator *add(std::unique_ptr<tlang_updator> updator);

    // Runs the update of every registered updater.
    void update_all();

    std::size_t size() const { return size_; }

private:
    struct node {
        std::unique_ptr<tlang_updator> updator;
        std::unique_ptr<node> next;
    };
    node head_;
    std::size_t size_ = 0;
};

}  // namespace t5::lang
