"""The benchmark table's line for one figure: the median of the repetitions and their spread."""
import statistics


def row(name, values, target, ok, fmt="{:.1f}"):
    """Prints "ROW: <name> | <median> | <min>-<max> | <target> | pass/fail"."""
    if not values:
        print(f"ROW: {name} | n/a | n/a | {target} | fail")
        return
    med = statistics.median(values)
    print(f"ROW: {name} | {fmt.format(med)} | {fmt.format(min(values))}-{fmt.format(max(values))}"
          f" | {target} | {'pass' if ok(med) else 'fail'}")
