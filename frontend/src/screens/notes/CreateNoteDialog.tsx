import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../components/ui/dialog";

interface CreateNoteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onNoteCreated: () => void;
}

// Stands in for the create-note dialog until it is built.
export function CreateNoteDialog({ open, onOpenChange }: CreateNoteDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Create New Note</DialogTitle>
        </DialogHeader>
      </DialogContent>
    </Dialog>
  );
}
