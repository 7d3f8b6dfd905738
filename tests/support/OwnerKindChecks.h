// OwnerKindChecks.h - the checks that every kind of resource owner passes, over a
// description of the kind: its owner type, how to make a value, whether a value
// is still open and how to close one without the owner (true when it closed).
#pragma once

#include <gtest/gtest.h>

namespace test {

template <class Kind> void expectDestructionCloses() {
    SCOPED_TRACE(Kind::name);
    const auto value = Kind::make();
    ASSERT_TRUE(Kind::isOpen(value));
    {
        const typename Kind::Owner owner(value);
        EXPECT_TRUE(owner);
        EXPECT_TRUE(Kind::isOpen(value));
    }
    EXPECT_FALSE(Kind::isOpen(value));
}

template <class Kind> void expectReleaseLeavesItOpen() {
    SCOPED_TRACE(Kind::name);
    typename Kind::Owner owner(Kind::make());
    ASSERT_TRUE(owner);
    const auto released = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_TRUE(Kind::isOpen(released));
    EXPECT_TRUE(Kind::closeDirectly(released));
}

} // namespace test
