/*
 * Tests the datagram helpers, which report a failing kernel call as its errno instead of throwing.
 * send_datagram returns 0 or the errno of its send, and ask_receive_buffer returns the error, the
 * name of the call that failed and the size granted.
 */
#include "com/someip/datagram_socket.h"

#include "posix/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace datagram_socket_test {

namespace sip = ac::com::someip;

TEST(DatagramSocketTest, ASendTheKernelRefusesReportsItsErrno) {
    posix::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0));
    ASSERT_TRUE(socket.Valid());
    const sip::Bytes datagram(8, 0);
    // The broadcast of the loopback subnet: every host routes it, where the
    // limited broadcast fails ENETUNREACH without a default route.
    EXPECT_EQ(sip::send_datagram(socket.Get(), sip::Peer{0x7FFFFFFFU, 9}, datagram), EACCES)
        << "broadcast without SO_BROADCAST";
    // UDP needs no listener, so a send to a loopback port succeeds with 0.
    EXPECT_EQ(sip::send_datagram(socket.Get(), sip::Peer{0x7F000001U, 9}, datagram), 0);
    EXPECT_EQ(sip::send_datagram(-1, sip::Peer{0x7F000001U, 9}, datagram), EBADF);
}

TEST(DatagramSocketTest, AReceiveBufferAskedForIsGrantedOrItsFailureNamed) {
    posix::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM, 0));
    ASSERT_TRUE(socket.Valid());
    const auto granted = sip::ask_receive_buffer(socket.Get(), 65536);
    EXPECT_EQ(granted.error, 0);
    EXPECT_EQ(granted.failed, nullptr);
    // The kernel may adjust the size asked for, so only a lower bound is checked.
    EXPECT_GE(granted.granted, 4096);

    posix::UniqueFd file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const auto refused = sip::ask_receive_buffer(file.Get(), 65536);
    EXPECT_EQ(refused.error, ENOTSOCK);
    EXPECT_STREQ(refused.failed, "setsockopt SO_RCVBUF");
    EXPECT_EQ(refused.granted, 0) << "not read when it could not be set";
}

}  // namespace datagram_socket_test
