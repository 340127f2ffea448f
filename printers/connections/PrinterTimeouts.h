#pragma once

// How long a connection waits for its printer, in milliseconds. Every wait also asks whether
// the job (or the status query's caller) has been cancelled, at least every kCancelPollMs.
struct PrinterTimeouts {
    static constexpr int kCancelPollMs = 100;

    // The network printer's handshake.
    int connectMs = 10000;
    // Silence while a status answer is read: the network socket's receive time limit.
    int receiveMs = 10000;
    // A whole status query, however the printer trickles or garbles its answer.
    int queryMs = 20000;
    // A printer that takes no byte of a job's data: the write fails after this long.
    int writeStallMs = 10 * 60 * 1000;
    // The network printer's close of a connection after the last byte.
    int disconnectMs = 5000;
    // Opening a local port, which can hang in the system.
    int portOpenMs = 15000;
    // The pause after the data connection is made, before the first byte.
    int firstWritePauseMs = 1000;
};
