"""Pictures of evaluations, drawn with matplotlib.

matplotlib is imported here only, when a picture is asked for.  A new
figure is a matplotlib.figure.Figure with an Agg canvas of its own, so that
drawing neither needs a display nor changes the backend that pyplot uses in
the caller's session.
"""
from __future__ import annotations

import importlib
import math
import os
from typing import TYPE_CHECKING, Any, List, Optional, Sequence, Tuple

if TYPE_CHECKING:
    from ._evaluation import Totals
    from ._records import PathLike

#: A matplotlib.axes.Axes.  matplotlib is optional and carries no types of
#: its own in every version, so the annotations take any object.
Axes = Any
#: A matplotlib.figure.Figure.
Figure = Any

_SIZE = (6.4, 4.0)
_DPI = 100


def _axes(ax: Optional[Axes]) -> Tuple[Figure, Axes]:
    if ax is not None:
        return ax.figure, ax
    figures = importlib.import_module("matplotlib.figure")
    backend = importlib.import_module("matplotlib.backends.backend_agg")
    figure = figures.Figure(figsize=_SIZE, dpi=_DPI, layout="constrained")
    backend.FigureCanvasAgg(figure)
    return figure, figure.add_subplot()


def _finish(figure: Figure, path: Optional["PathLike"]) -> Figure:
    if path is not None:
        figure.savefig(os.fspath(path), format="png")
    return figure


def _value(v: float) -> float:
    return 0.0 if math.isnan(v) else v


def plot_scores(scores: Sequence[Tuple[str, float]], title: str, path: Optional["PathLike"],
                ax: Optional[Axes]) -> Figure:
    """Bars for precision, recall and F1 of one run."""
    figure, axes = _axes(ax)
    labels = [label for label, _ in scores]
    values = [_value(v) for _, v in scores]
    bars = axes.bar(labels, values, color=["tab:blue", "tab:orange", "tab:green"][:len(values)])
    axes.bar_label(bars, labels=["n/a" if math.isnan(v) else f"{v:.3f}" for _, v in scores])
    axes.set_ylim(0, 1.05)
    axes.set_title(title, fontsize="medium")
    return _finish(figure, path)


def plot_sweep(mode: str, thresholds: Sequence[float], precision: Sequence[float], recall: Sequence[float],
               f1: Sequence[float], sequences: List[Tuple[str, List[float]]], path: Optional["PathLike"],
               ax: Optional[Axes]) -> Figure:
    """Precision, recall and F1 against the threshold, with each sequence's
    F1 as a thin line when there are several."""
    figure, axes = _axes(ax)
    if len(sequences) > 1:
        for k, (_, values) in enumerate(sequences):
            axes.plot(thresholds, values, color="tab:green", alpha=0.25, linewidth=0.8,
                      label="F1 of each sequence" if k == 0 else None)
    axes.plot(thresholds, precision, marker="o", color="tab:blue", label="precision")
    axes.plot(thresholds, recall, marker="s", color="tab:orange", label="recall")
    axes.plot(thresholds, f1, marker="^", color="tab:green", linewidth=2, label="F1")
    axes.set_xlabel("overlap ratio threshold (at least)" if mode == "box" else "distance threshold (at most)")
    axes.set_ylabel("frame-level score")
    axes.set_ylim(0, 1.05)
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best")
    total = f", totals of {len(sequences)} sequences" if len(sequences) > 1 else ""
    axes.set_title(f"Frame-level scores by threshold, {mode} mode{total}", fontsize="medium")
    return _finish(figure, path)


def plot_sequences(names: Sequence[str], f1: Sequence[float], totals: "Totals", path: Optional["PathLike"],
                   ax: Optional[Axes]) -> Figure:
    """A bar per sequence for its F1, and the F1 of the totals across."""
    figure, axes = _axes(ax)
    positions = range(len(names))
    axes.bar(positions, [_value(v) for v in f1], color="tab:green", label="F1 of the sequence")
    if not math.isnan(totals.f1):
        axes.axhline(totals.f1, color="black", linestyle="--", label=f"F1 over all sequences: {totals.f1:.3f}")
    axes.set_xticks(list(positions), labels=list(names), rotation=45 if len(names) > 6 else 0, ha="right"
                    if len(names) > 6 else "center")
    axes.set_ylim(0, 1.05)
    axes.set_ylabel("frame-level F1")
    axes.legend(loc="lower right")
    axes.set_title(f"F1 per sequence, {totals.mode} mode, threshold {totals.threshold:g}", fontsize="medium")
    return _finish(figure, path)
