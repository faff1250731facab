import { focusRing } from "../../components/ui/focus-ring";
import { mergeClasses } from "../../lib/merge-classes";
import type { Note } from "../../services/note.service";
import { cardLook, favoriteToggleLabel, tagChips } from "./card-rules";
import { cardDate } from "./note-times";
import { StarIcon } from "./StarIcon";

export interface NoteCardProps {
  note: Note;
  onToggleFavorite: (noteId: number) => void;
  onClick: () => void;
}

// The card opens its note on a click anywhere but the star. For the keyboard, the title is a
// link whose click reaches the card; the card shows the ring while the link has keyboard focus.
export function NoteCard({ note, onToggleFavorite, onClick }: NoteCardProps) {
  const { background, texts } = cardLook(note.color);
  const { shown, more } = tagChips(note.tags);
  const chip = "rounded bg-neutral-200/60 px-2 py-0.5 text-xs dark:bg-neutral-700/60";
  return (
    <div
      data-note-card={note.id}
      onClick={onClick}
      className="group relative cursor-pointer rounded-xl border border-neutral-200 p-5 shadow-sm transition-all duration-200 hover:scale-[1.02] hover:shadow-lg has-[a:focus-visible]:ring-[3px] has-[a:focus-visible]:ring-ring/50 dark:border-neutral-700"
      style={{ backgroundColor: background, color: texts.card }}
    >
      {note.is_favorite && <StarIcon className="absolute top-3 right-3 size-4 fill-yellow-500 text-yellow-500" />}
      <h3 className="mb-3 line-clamp-2 pr-6 text-lg font-semibold wrap-anywhere">
        {/* Important classes: the page's plain link rules would otherwise win. */}
        <a
          href="#"
          onClick={(event) => event.preventDefault()}
          className="[font-weight:inherit]! text-inherit! outline-none"
        >
          {note.title}
        </a>
      </h3>
      <div className="mb-4 min-h-[60px]">
        {note.content ? (
          <p className="line-clamp-3 text-sm opacity-80 wrap-anywhere" style={{ color: texts.content }}>
            {note.content}
          </p>
        ) : (
          <div className="space-y-2">
            <div className="h-2 w-full rounded bg-neutral-300/40 dark:bg-neutral-600/40" />
            <div className="h-2 w-5/6 rounded bg-neutral-300/40 dark:bg-neutral-600/40" />
          </div>
        )}
      </div>
      {shown.length > 0 && (
        <div className="mb-3 flex flex-wrap gap-1.5" style={{ color: texts.muted }}>
          {shown.map((tag, index) => (
            <span key={index} className={chip}>
              {tag}
            </span>
          ))}
          {more > 0 && <span className={mergeClasses(chip, "opacity-60")}>+{more}</span>}
        </div>
      )}
      <div className="flex items-center justify-between border-t border-neutral-300/40 pt-3 dark:border-neutral-600/40">
        <span className="text-xs opacity-60">{cardDate(note.updated_at)}</span>
        {/* Important classes: the page's plain button rules would otherwise win. */}
        <button
          type="button"
          data-favorite-toggle
          aria-label={favoriteToggleLabel(note.is_favorite)}
          onClick={(event) => {
            event.stopPropagation();
            onToggleFavorite(note.id);
          }}
          className={mergeClasses(
            "rounded-lg! border-0! bg-transparent! p-1.5! opacity-0 shadow-none! transition-opacity group-hover:opacity-100 hover:bg-black/10! focus-visible:opacity-100 dark:hover:bg-white/10!",
            focusRing,
          )}
        >
          <StarIcon
            className={mergeClasses("size-4", note.is_favorite && "fill-yellow-500 text-yellow-500")}
            style={note.is_favorite ? undefined : { color: texts.muted }}
          />
        </button>
      </div>
    </div>
  );
}
