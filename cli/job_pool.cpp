// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace zelmor::cli {
namespace {

// Jobs are handed out strictly in index order, and their output is buffered so it prints in that
// same order.
class OrderedJobs {
 public:
  // Only references are kept, so after, run and print must outlive the object; RunJobsInOrder
  // keeps them alive for the whole run.
  OrderedJobs(std::size_t count, const std::vector<std::vector<std::size_t>>& after,
              const std::function<JobOutput(std::size_t)>& run,
              const std::function<void(const JobOutput&)>& print)
      : after_(after), run_(run), print_(print), outputs_(count), finished_(count, false) {}

  // One worker: takes the next job until none is left.
  void Work() {
    while (true) {
      std::size_t job = 0;
      {
        std::unique_lock lock(mutex_);
        // Once every index has been handed out, a worker leaves, even while other jobs are still
        // running.
        if (next_ == outputs_.size()) {
          return;
        }
        job = next_++;
        // The jobs waited for were taken before this one, so they are running
        // or done: the wait always ends.
        finished_changed_.wait(lock, [&] {
          return std::all_of(after_[job].begin(), after_[job].end(),
                             [&](std::size_t earlier) { return finished_[earlier]; });
        });
      }
      // The lock is released here, so the workers run jobs in parallel.
      JobOutput output = run_(job);
      Finish(job, std::move(output));
    }
  }

 private:
  void Finish(std::size_t job, JobOutput output) {
    const std::lock_guard lock(mutex_);
    // Output that cannot be printed yet waits here until every earlier job has finished.
    outputs_[job] = std::move(output);
    finished_[job] = true;
    // Printing under the lock keeps the blocks whole and in job order.
    while (printed_ < outputs_.size() && finished_[printed_]) {
      print_(*outputs_[printed_]);
      // A printed block is freed at once instead of being held until the end.
      outputs_[printed_].reset();
      ++printed_;
    }
    // This wakes every waiting worker, since any of them may have been waiting on this job.
    finished_changed_.notify_all();
  }

  const std::vector<std::vector<std::size_t>>& after_;
  const std::function<JobOutput(std::size_t)>& run_;
  const std::function<void(const JobOutput&)>& print_;
  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::vector<std::optional<JobOutput>> outputs_;
  // finished_ says whether a job is done; printed_ is the first job not yet printed.
  std::vector<bool> finished_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;
};

}  // namespace

void RunJobsInOrder(std::size_t count, int workers,
                    const std::vector<std::vector<std::size_t>>& after,
                    const std::function<JobOutput(std::size_t)>& run,
                    const std::function<void(const JobOutput&)>& print) {
  OrderedJobs jobs(count, after, run, print);
  // A workers value of zero or less still gives one thread, the count is capped at the number of
  // jobs, and count 0 starts no threads.
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count);
  // pool is declared after jobs, so the jthreads join when it is destroyed, before jobs goes away;
  // that join is why the function returns only when all jobs are done.
  std::vector<std::jthread> pool;
  pool.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    pool.emplace_back([&jobs] { jobs.Work(); });
  }
}

}  // namespace zelmor::cli
