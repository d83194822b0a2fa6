// The updater list.
#include "lang/updaters.h"

#include <utility>

namespace t5::lang {

tlang_updator_list::~tlang_updator_list()
{
    // Unlink node by node so a long list does not recurse in destruction.
    std::unique_ptr<node> n = std::move(head_.next);
    while (n)
        n = std::move(n->next);
}

tlang_updator *tlang_updator_list::add(std::unique_ptr<tlang_updator> updator)
{
    if (!updator)
        return nullptr;
    tlang_updator *raw = updator.get();
    if (!head_.updator) {
        head_.updator = std::move(updator);
    } else {
        auto n = std::make_unique<node>();
        n->updator = std::move(updator);
        n->next = std::move(head_.next);
        head_.next = std::move(n);
    }
    ++size_;
    return raw;
}

void tlang_updator_list::update_all()
{
    for (node *n = &head_; n; n = n->next.get())
        if (n->updator)
            n->updator->update();
}

}  // namespace t5::lang
