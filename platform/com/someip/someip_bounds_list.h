// The bounds of the SOME/IP face, each once: Someip_bounds is made of this
// list, and a unit test (someip_bounds_test.cpp) checks each against the
// table of docs/on_the_wire.md. Each includer gives the entries their
// meaning, so there is no include guard:
//
//   AC_SOMEIP_BOUND(unit, type, name, value)
//       a constant (static constexpr)
//   AC_SOMEIP_BOUND_OF(unit, name, parameter, expression, shown_for)
//       a share of another bound (a static constexpr function of a
//       std::size_t parameter), shown in the docs for the bound shown_for
//
// unit (count, bytes, duration, rate or byte_rate) is how the docs give the value.

// ---- Requests served

/// Requests in progress, of all senders: one more is answered E_NOT_READY.
AC_SOMEIP_BOUND(count, std::size_t, requests_in_flight, 1024)
/// Of them, from one address: one more is answered E_NOT_READY, so that
/// one host cannot keep the others' requests out, nor queue more than
/// this many before theirs.
AC_SOMEIP_BOUND(count, std::size_t, requests_per_sender, 64)
/// Of `requests_in_flight`, the last ones, kept for the requests of the
/// `senior_senders` (the providers that have served the process among
/// them): a request of another sender beyond the rest is answered
/// E_NOT_READY, so that senders that came later, however many, cannot keep
/// out one that was there before them; and a senior holding its share of
/// them (`requests_reserved / senior_senders`, 16) takes no more of them,
/// so that the others keep theirs.
AC_SOMEIP_BOUND(count, std::size_t, requests_reserved, 256)
/// Of `requests_in_flight`, the Sets of fields (which only write) from
/// senders other than the providers that have served the process: one more
/// is answered E_NOT_READY, so that senders that only write, however slow
/// their Sets, never take the places that a tester's reads or the vehicle
/// need; taken of those not reserved.
AC_SOMEIP_BOUND(count, std::size_t, writes_in_flight, 64)
/// Messages read from one datagram: the rest of it is dropped (and
/// logged), so that one datagram cannot hold the I/O thread from the
/// other senders' for long.
AC_SOMEIP_BOUND(count, std::size_t, messages_per_datagram, 64)

// ---- Datagrams read

/// Datagrams one read of a UDP socket takes at once (recvmmsg).
AC_SOMEIP_BOUND(count, std::size_t, datagrams_per_read, 32)
/// A socket holds a backlog when a read takes `datagrams_per_read` and
/// what it still holds takes more than this share of its receive buffer
/// (1/32: some 256 KiB, hundreds of small datagrams, of the 8 MiB the
/// kernel books for the 4 MiB asked for), more than its thread reads
/// soon; a burst below it is read whole.
AC_SOMEIP_BOUND(count, std::size_t, backlog_share_denominator, 32)
/// Of a read that leaves a backlog (on the served and the shared
/// consuming sockets), the messages read of the senders read in the
/// second before the backlog began, each up to its rate of then: those
/// of the senders seen longest first. A quarter of a batch of one message
/// each: what such senders may be read of takes no more of what the thread
/// drains, however many they are and however many messages each datagram
/// holds, so that the socket drains faster than a flood fills it. A
/// datagram of more messages than this is read of what the batches before
/// left unspent.
AC_SOMEIP_BOUND(count, std::size_t, backlog_standing, 8)
/// What each of those senders may be read of a second at least, whatever
/// its count of that second: a client that began reading within it, or
/// read less then, is not held to that count while the backlog lasts (a
/// tester reading every 20 ms takes 50). `backlog_standing` bounds what
/// all of them take together.
AC_SOMEIP_BOUND(count, std::size_t, standing_least_rate, 64)
/// Of the rest of such a read (beside the providers the process uses,
/// where it consumes), the messages read: the datagrams of the senders with
/// the fewest messages read this second; the others are refused unread, so
/// that a sender outside the flood is read. A datagram of more messages is
/// read of what the batches before left unspent, after the lighter ones.
AC_SOMEIP_BOUND(count, std::size_t, read_while_backlogged, 2)
/// A backlog ends once no read has found one for this long. While it
/// lasts, the senders read in the second before it began are read up to
/// their rate of that second, whatever else comes.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, backlog_quiet, 1000)
/// Reads of one socket in a row: then the thread's other sockets and
/// jobs have their turn.
AC_SOMEIP_BOUND(count, std::size_t, reads_per_turn, 8)
/// Senders whose messages read this second, or whose refusals answered,
/// are counted: those beyond share one count.
AC_SOMEIP_BOUND(count, std::size_t, counted_senders, 4096)
/// A sender not read for this long is seen anew: how long it has been
/// seen, by which it stands in a backlog, starts again.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, sender_silence, 10000)
/// The senders read steadily longest by the thread that reads the served
/// sockets (`senior_rate`), for whose requests `requests_reserved` are
/// kept, beside the providers that have served the process.
AC_SOMEIP_BOUND(count, std::size_t, senior_senders, 16)
/// Requests served a second that are no Sets, in every second since it
/// began, by which a sender stands among the `senior_senders`: what a
/// tester reading every 200 ms does; a trickle (a datagram every second or
/// two) never stands there, nor does a sender that only writes.
AC_SOMEIP_BOUND(count, std::size_t, senior_rate, 5)
/// Refusals answered to one address over UDP (an ERROR, or E_NOT_READY
/// for a datagram refused unread): more are dropped unanswered.
AC_SOMEIP_BOUND(rate, Rate, refusal_answers_per_sender, per_second(16, 16))
/// Refusals answered over UDP to all addresses together: more are
/// dropped unanswered.
AC_SOMEIP_BOUND(rate, Rate, refusal_answers, per_second(1024, 1024))
/// What goes to an address in answer to its requests over UDP, which
/// may come in its name: each request's bytes pay its answer, what is
/// left of them is held up to this as credit of its address, and beyond
/// that credit an answer takes of an allowance of `answer_allowance`
/// bytes that comes back evenly within `answer_allowance_return` (a
/// client reading a field of 168 bytes every 20 ms takes some 8 KB a
/// second of it). An answer beyond both is answered E_NOT_READY.
AC_SOMEIP_BOUND(bytes, std::size_t, answer_credit, 16384)
AC_SOMEIP_BOUND(bytes, std::size_t, answer_allowance, 16384)
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, answer_allowance_return, 1000)

// ---- Calls made

/// Calls waiting for replies: one more fails at once.
AC_SOMEIP_BOUND(count, std::size_t, pending_calls, 4096)
/// A full send buffer is waited for this long, once; then the datagram is dropped.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, send_wait, 100)

// ---- Service discovery

/// Entries of one SD message: more go out in further messages. Keeps an
/// SD datagram well below 1400 bytes.
AC_SOMEIP_BOUND(count, std::size_t, sd_entries_per_message, 32)
/// SD peers this process holds no state with (those it does are bounded
/// by the tables of that state): a new one at a full table forgets those
/// silent for longer than the longest TTL they used, and, if that frees
/// less than `sd_peers_freed`, those silent longest.
AC_SOMEIP_BOUND(count, std::size_t, sd_peers, 4096)
/// What a full table of SD peers frees at least: an eighth (512 of
/// 4,096), so that a flood of new addresses costs one pass per this many.
AC_SOMEIP_BOUND_OF(count, sd_peers_freed, peers, peers / 8, sd_peers)
/// SD ports and channels of one address whose sessions are followed: one
/// more clears that address's sessions, so that an address that sends
/// from ever more ports loses only its own.
AC_SOMEIP_BOUND(count, std::size_t, sd_senders_per_peer, 8)
/// Bytes of SD that came from an address and may bring it offers in
/// answer to finds in its name, and other answers: more is not credited;
/// an offer beyond the credit goes to the SD group instead.
AC_SOMEIP_BOUND(bytes, std::size_t, sd_credit, 16384)
/// Bytes an address may be sent beyond what came from it in answer to SD
/// traffic in its name (not to finds): a peer's start, whose first offer
/// brings subscriptions before its acknowledgements come back, and whose
/// first subscriptions bring the fields' values (a vehicle's start takes
/// about 1 KiB). Beyond it an answer is not sent: an offer is not taken,
/// a field's first value is dropped. Spent, it comes back within
/// `sd_allowance_return`, for a peer's next start and for what its
/// answers fall short of ours (a subscription carries an endpoint option
/// per entry, which its acknowledgement does not).
AC_SOMEIP_BOUND(bytes, std::size_t, sd_allowance, 4096)
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, sd_allowance_return, 60000)
/// What a connection attempt to an address spends of what it may be
/// sent: three SYNs of 60 bytes, as many as the kernel sends within 3 s.
AC_SOMEIP_BOUND(bytes, std::size_t, connect_cost, 180)
/// An instance's offer goes to one address in answer to finds at most
/// once in this time: finds within it are not answered again.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, unicast_answer_interval, 100)
/// An instance's offer goes to the SD group in answer to finds at most
/// once in this time: it reaches every host there, each finder of the
/// time included, and finds within it are answered together at its end.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, group_answer_interval, 100)
/// A service instance whose provider has served the process that
/// instance (an event of an eventgroup subscribed, a reply with a result)
/// is kept for that provider's address this long once its offer goes (run
/// out, withdrawn, restarted, not reachable): an offer of it from another
/// address is refused, so that a restarting ECU finds its place where a
/// stranger offered the instance meanwhile. One place per instance: as
/// many as the configuration names.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, provider_return, 60000)
/// From the process's start, the place of each instance is kept this long
/// for the provider stored before, until it offers the instance again: as
/// long as an ECU takes to offer its services after a wake, so that a
/// stranger offering first takes none of them, while an ECU replaced at
/// another address is served within seconds of its first start.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, provider_wake, 10000)

// ---- Subscriptions served

/// Subscriptions of all subscribers: at a full table, a new one takes
/// the place of an entry of an address that stands lower or holds two
/// more (see `Server_subscription_table`), else it is answered
/// SubscribeEventgroupNack.
AC_SOMEIP_BOUND(count, std::size_t, server_subscriptions, 4096)
/// Subscriber endpoints per eventgroup and address (the processes of one
/// host): one more is answered SubscribeEventgroupNack, so that no
/// address takes the subscription table from another.
AC_SOMEIP_BOUND(count, std::size_t, subscriber_endpoints, 4)

// ---- Events sent

/// Bytes of events (SOME/IP messages) to one subscriber address: this
/// much at once, back evenly within a second once spent. What waits
/// beyond it goes when its turn comes, the newest value of each field
/// alone, so that however many subscriptions are made in an address's
/// name, and however often a field changes, it is sent no more a second.
AC_SOMEIP_BOUND(byte_rate, Byte_rate, event_bytes_per_subscriber, bytes_per_second(32768))
/// Bytes of events to the standing subscribers together (the providers
/// that have served the process, then the `senior_subscribers`), whose
/// events go first, each as far as its own rate lets it and leaving an
/// equal share to each ranked above it: so that however many subscribers
/// came after them, they keep their share.
AC_SOMEIP_BOUND(byte_rate, Byte_rate, event_bytes_standing, bytes_per_second(32768))
/// Bytes of events to all subscribers together, beside the standing
/// ones' share: one message of each address in turn, the one waiting
/// longest first. So one change that reaches thousands of subscribers
/// goes out over seconds, not at once, and the link keeps room for the
/// rest of the process's traffic.
AC_SOMEIP_BOUND(byte_rate, Byte_rate, event_bytes_shared, bytes_per_second(32768))
/// Bytes of new subscribers' first values together, beside the others:
/// each goes once what came from its subscriber's address pays for it, in
/// a lane of its own ahead of the shared turns, so that a subscriber that
/// comes later has its first values within a second whatever the changes
/// to the others still owed wait for.
AC_SOMEIP_BOUND(byte_rate, Byte_rate, event_bytes_first, bytes_per_second(32768))
/// The subscriber addresses that have held subscriptions longest (since
/// their first, while they held any), which stand with the providers
/// for `event_bytes_standing`.
AC_SOMEIP_BOUND(count, std::size_t, senior_subscribers, 16)

// ---- TCP

/// Connections accepted at once (fewer under a low open-file limit): one
/// more takes the place of the one idle longest that no subscription
/// names, or is closed.
AC_SOMEIP_BOUND(count, std::size_t, accepted_connections, 256)
/// Once three quarters of the connections that may be accepted are open
/// (192 of 256), a new one is closed unless it sends its first byte
/// within `tcp_first_byte_timeout` or a subscription names it.
AC_SOMEIP_BOUND_OF(count, tcp_filling, accepted, accepted * 3 / 4, accepted_connections)
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, tcp_first_byte_timeout, 1000)
/// After a connection attempt to a host, no other is made to it (offers
/// naming a TCP endpoint of it are not taken) for this long, unless a
/// connection to it serves its purpose (a subscription acknowledged, a
/// reply received); doubled with each attempt in a row that serves none,
/// up to `connect_backoff_limit`.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, connect_backoff, 1000)
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, connect_backoff_limit, 32000)
/// Hosts whose attempts are kept: one more forgets those whose wait has
/// passed, and if none has, the one whose wait ends first.
AC_SOMEIP_BOUND(count, std::size_t, connect_backoffs, 1024)
/// No accepting for this long after accept failed (EMFILE, ENFILE, ...):
/// the connection waiting stays readable, so accepting again at once would spin.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, accept_backoff, posix::kAcceptBackoff)
/// From the first byte of a message to its last: the connection is closed.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, tcp_message_timeout, 5000)
/// Begun messages of all connections together, in messages of
/// `tcp_max_message_size`: the connection whose message grows past them is closed.
AC_SOMEIP_BOUND(count, std::size_t, tcp_partial_messages, 8)
/// What waits to be written on an accepted connection (bytes, and about
/// 96 a message): beyond it no request is read from the connection.
AC_SOMEIP_BOUND(bytes, std::size_t, tcp_unsent, 64U * 1024U)
/// How long what waits to be written may stay beyond `tcp_unsent`: then
/// the connection is reset.
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, tcp_drain_timeout, 5000)
/// What waits to be written on one connection: a message beyond it is
/// not sent (a call fails, an answer or event is dropped).
AC_SOMEIP_BOUND(bytes, std::size_t, tcp_queued, 16U * 1024U * 1024U)

// ---- Log lines that peers' messages cause

/// Each line about one peer and subject (a service instance, or none) at
/// most once in this time: those left out are counted (`suppressed`).
AC_SOMEIP_BOUND(duration, std::chrono::milliseconds, log_interval, 1000)
/// Lines, peers and subjects whose time of last line is kept: one more
/// empties the table whole.
AC_SOMEIP_BOUND(count, std::size_t, logged_lines, 4096)
/// Each record's lines about all peers together: a burst of this many,
/// then one per `log_record_period`; those left out are counted
/// (`suppressed_all_peers`), so that no number of addresses makes the log
/// grow faster.
AC_SOMEIP_BOUND(count, std::size_t, log_record_burst, ara::log::LineRate::kBurst)
AC_SOMEIP_BOUND(duration, std::chrono::steady_clock::duration, log_record_period, ara::log::LineRate::kPeriod)
