import { type FormEvent, useState } from "react";
import { Button } from "../../components/ui/button";
import { focusRing } from "../../components/ui/focus-ring";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { Textarea } from "../../components/ui/textarea";
import { mergeClasses } from "../../lib/merge-classes";
import { authService } from "../../services/auth.service";
import { noteService } from "../../services/note.service";
import { createRequest } from "./create-request";
import { defaultNoteColor, noteColors } from "./noteColors";

export interface CreateNoteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onNoteCreated: () => void;
}

// The content field grows with what is typed up to this many lines, then scrolls.
const contentLines = 12;

// Mounted with the frame, so what was typed outlives closing the dialog.
export function CreateNoteDialog({ open, onOpenChange, onNoteCreated }: CreateNoteDialogProps) {
  const [title, setTitle] = useState("");
  const [content, setContent] = useState("");
  const [color, setColor] = useState(defaultNoteColor);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    const checked = createRequest(title, content, color);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setBusy(true);
    try {
      const user = authService.signedInUser();
      if (!user) {
        setError("User not authenticated");
        return;
      }
      await noteService.createNote(user.id, checked.request);
      setTitle("");
      setContent("");
      setColor(defaultNoteColor);
      onNoteCreated();
      onOpenChange(false);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : "Failed to create note");
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {/* The header stays while the form scrolls; the form's inset keeps the fields' focus rings in view. */}
      <DialogContent className="flex flex-col sm:max-w-[500px]">
        <DialogHeader>
          <DialogTitle>Create New Note</DialogTitle>
        </DialogHeader>
        <form onSubmit={(event) => void submit(event)} className="-m-1 min-h-0 flex-1 space-y-4 overflow-y-auto p-1">
          {error && (
            <div className="rounded border border-red-200 bg-red-50 p-3 text-sm text-red-600 dark:border-red-800 dark:bg-red-900/20 dark:text-red-400">
              {error}
            </div>
          )}
          <div className="space-y-2">
            <Label htmlFor="title">Title *</Label>
            <Input
              id="title"
              placeholder="Enter note title"
              value={title}
              onChange={(event) => setTitle(event.target.value)}
              disabled={busy}
              required
            />
          </div>
          <div className="space-y-2">
            <Label htmlFor="content">Content</Label>
            <Textarea
              id="content"
              placeholder="Enter note content (optional)"
              value={content}
              onChange={(event) => setContent(event.target.value)}
              disabled={busy}
              rows={5}
              maxLines={contentLines}
            />
          </div>
          <div className="space-y-2">
            <Label>Color</Label>
            <div className="flex flex-wrap gap-2">
              {noteColors.map((entry) => (
                // Important classes: the page's plain button rules would otherwise win.
                <button
                  key={entry.value}
                  type="button"
                  title={entry.name}
                  aria-pressed={color === entry.value}
                  data-note-color={entry.value}
                  onClick={() => setColor(entry.value)}
                  disabled={busy}
                  className={mergeClasses(
                    "size-10 rounded-full! border-2! p-0! shadow-none! transition-transform",
                    focusRing,
                    color === entry.value
                      ? "scale-110 border-neutral-800! dark:border-neutral-200!"
                      : "border-transparent! hover:scale-105",
                  )}
                  style={{ backgroundColor: entry.value }}
                />
              ))}
            </div>
          </div>
          <div className="flex justify-end gap-2 pt-4">
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)} disabled={busy}>
              Cancel
            </Button>
            <Button type="submit" disabled={busy}>
              {busy ? "Creating..." : "Create Note"}
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
