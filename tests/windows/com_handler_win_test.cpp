// The COM handlers the WebView2 host hands to the engine: reference counting, and no C++
// exception ever leaving Invoke, whatever the callable does.

#include "src/host/com_handler_win.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace velmora {
namespace {

// A handler interface of the engine's shape: IUnknown and one Invoke.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct ITestHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(int value) = 0;
};
#pragma GCC diagnostic pop
// The value only has to differ from the ids of IUnknown and IDispatch, which the second test also
// queries.
constexpr IID kTestHandlerId = {0x6d1f4c2a, 0x1b2c, 0x4d5e, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ComHandler, ExceptionsBecomeFailureResults) {
    // The argument picks how the callable ends, so one handler covers the three kinds of throw and
    // the plain return.
    auto handler = make_com_handler<ITestHandler>(kTestHandlerId, [](int value) -> HRESULT {
        switch (value) {
        case 1:
            throw std::runtime_error("the callable failed");
        case 2:
            throw std::bad_alloc();
        case 3:
            // An int does not derive from std::exception, so a catch clause for that type alone
            // would let it through.
            throw 42;
        default:
            return static_cast<HRESULT>(value);
        }
    });
    EXPECT_EQ(handler->Invoke(1), E_UNEXPECTED);
    EXPECT_EQ(handler->Invoke(2), E_OUTOFMEMORY);
    EXPECT_EQ(handler->Invoke(3), E_UNEXPECTED);
    EXPECT_EQ(handler->Invoke(0), S_OK);
}

TEST(ComHandler, CountsReferencesAndAnswersOnlyItsInterfaces) {
    bool destroyed = false;
    // Its destructor reports through the pointer. std::make_shared builds it in place, so no
    // temporary Flag sets the bool early.
    struct Flag {
        bool* destroyed;
        ~Flag() { *destroyed = true; }
    };
    auto flag = std::make_shared<Flag>(&destroyed);
    // The move leaves the handler's callable as the sole owner of the Flag, so `destroyed` turns
    // true only when the callable itself goes.
    auto handler = make_com_handler<ITestHandler>(
        kTestHandlerId, [flag = std::move(flag)](int) -> HRESULT { return S_OK; });

    void* as_handler = nullptr;
    ASSERT_EQ(handler->QueryInterface(kTestHandlerId, &as_handler), S_OK);
    void* as_unknown = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &as_unknown), S_OK);
    // Starts non-null so that the null check below proves the failed query cleared it.
    void* other = &other;
    EXPECT_EQ(handler->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Release returns the count that is left: the handler's own reference and the two queries make
    // 3, so 2 remains here and 1 after the next call.
    EXPECT_EQ(static_cast<IUnknown*>(as_handler)->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(as_unknown)->Release(), 1u);
    EXPECT_FALSE(destroyed);
    handler.Reset();
    EXPECT_TRUE(destroyed);
}

} // namespace
} // namespace velmora
