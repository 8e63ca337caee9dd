#pragma once
// The progress a denoise job shows: a value that creeps toward a target which the finished tiles
// raise, and never falls while the job runs. UI thread only.

namespace lumivane {

class EstimatedProgress {
  public:
    double value() const { return value_; }
    double target() const { return target_; }

    // A new job: the value from 0 toward the target of the first tile.
    void restart();
    // The end of a job: complete, or back to 0.
    void settle(bool completed);
    // A finished tile asks for more; the target never falls and stays below complete.
    void raise_target(double requested);
    // Shows a value; while a job runs the shown value never falls.
    void show(double requested, bool job_running);
    // One tick of a running job toward the target; false when the value has settled there.
    bool advance();

  private:
    double value_ = 0.0;
    double target_ = 0.0;
};

}  // namespace lumivane
