function varargout = aDelay(model, varargin)
  varargout = record('aDelay', model, varargin, nargout);
end
